// The page's half of the browser PC, as the program's C++ side calls it; each call is passed on
// to the page (page.js), which the module is given as Module['machine'].
mergeInto(LibraryManager.library, {
  web_mode_13h: function (video, width, height, palette, refreshHz, squarePixels) {
    Module['machine'].mode13h(HEAPU8.subarray(video, video + width * height), width, height,
                              HEAPU8.slice(palette, palette + 3 * 256), refreshHz, !!squarePixels);
  },

  // The program's stack is put aside while the page waits for the refresh, and taken up again
  // when it comes: the retrace wait stays the loop it is.
  web_retrace: function () {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['machine'].retrace(wakeUp);
    });
  },

  web_mode_text: function (framesPresented) {
    Module['machine'].modeText(framesPresented);
  },

  web_key_waiting: function () {
    return Module['machine'].keyWaiting() ? 1 : 0;
  },
});
