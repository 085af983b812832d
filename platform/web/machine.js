// The page's half of the browser PC, as the program's C++ side calls it; each call is passed on
// to the page (page.js), which the module is given as Module['machine'].
mergeInto(LibraryManager.library, {
  web_mode_13h: function (video, width, height, palette, period, squarePixels) {
    Module['machine'].mode13h(HEAPU8.subarray(video, video + width * height), width, height,
                              HEAPU8.slice(palette, palette + 3 * 256), period, !!squarePixels);
  },

  // The program's stack is put aside while the page sleeps until the deadline, and taken up
  // again when it wakes: the retrace wait stays the loop it is.
  web_retrace: function (deadline) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['machine'].retrace(deadline, wakeUp);
    });
  },

  web_mode_text: function (framesPresented) {
    Module['machine'].modeText(framesPresented);
  },

  web_key_waiting: function () {
    return Module['machine'].keyWaiting() ? 1 : 0;
  },

  web_address: function (buffer, room) {
    const query = location.search;
    stringToUTF8(query, buffer, room);
    return lengthBytesUTF8(query);
  },

  web_stop: function (line) {
    Module['machine'].stop(UTF8ToString(line));
  },
});
