// One program's page: the PC's screen, refresh clock and keyboard, given to the program built to
// WebAssembly. The program keeps its own frame loop; each read of the status port comes here and
// returns at the next refresh.
'use strict';

(function () {
  const root = document.documentElement;
  const program = root.dataset.program;
  const stage = document.getElementById('stage');
  const canvas = document.getElementById('screen');
  const message = document.getElementById('message');
  const fullScreenButton = document.getElementById('fullscreen');
  const endButton = document.getElementById('end');
  const hint = document.getElementById('hint');
  const context = canvas.getContext('2d', { alpha: false });

  const modifierKeys = new Set(['Alt', 'AltGraph', 'CapsLock', 'Control', 'Fn', 'FnLock', 'Hyper',
    'Meta', 'NumLock', 'OS', 'ScrollLock', 'Shift', 'Super', 'Symbol', 'SymbolLock']);

  let squarePixels = false;
  let keyWaiting = false;
  let running = false;
  let image = null;        // the picture of the latest refresh, as canvas pixels
  let pixels = null;       // its 32-bit view
  let colours = null;      // palette index to canvas pixel
  let video = null;        // video memory, inside the module's memory
  let paintPending = 0;    // animation frame request, 0 when none

  // Refresh schedule, in performance.now() milliseconds: refresh n begins at origin + n * period.
  let period = 0;          // 0: no pacing, every read begins a new refresh at once
  let origin = 0;
  let next = 0;            // the next refresh not yet seen by the program

  function say(text, kind) {
    message.textContent = text;
    message.className = kind || '';
    message.setAttribute('role', kind === 'error' ? 'alert' : 'status');
  }

  // As large as fits at the picture's shape, in whole device pixels of exactly that shape (4:3,
  // or 8:5 for square pixels), whatever the device pixel ratio: a picture that ends between
  // device pixels has a blurred edge, and one rounded on each side alone is out of shape.
  function fit() {
    const box = stage.getBoundingClientRect();
    const [across, down] = squarePixels ? [8, 5] : [4, 3];
    const dpr = window.devicePixelRatio || 1;
    const steps = Math.max(1, Math.min(Math.floor(box.width * dpr / across + 1e-6),
      Math.floor(box.height * dpr / down + 1e-6)));
    canvas.style.width = steps * across / dpr + 'px';
    canvas.style.height = steps * down / dpr + 'px';
  }

  function paint() {
    paintPending = 0;
    context.putImageData(image, 0, 0);
  }

  function takePicture() {
    for (let i = 0; i < video.length; i++) pixels[i] = colours[video[i]];
  }

  // A refresh begins: the screen shows what video memory holds now, painted at the next
  // animation frame (at once when unpaced, where refreshes outrun animation frames).
  function refresh() {
    takePicture();
    if (period === 0) paint();
    else if (!paintPending) paintPending = requestAnimationFrame(paint);
  }

  // setTimeout counts whole milliseconds and may fire a little early: wait again until the
  // deadline has truly passed.
  function sleepUntil(deadline, then) {
    const left = deadline - performance.now();
    if (left <= 0) then();
    else setTimeout(sleepUntil, Math.ceil(left), deadline, then);
  }

  // A task of its own, without the timers' clamping: lets the page take events in between.
  const yielder = new MessageChannel();
  let afterYield = null;
  yielder.port1.onmessage = function () {
    const then = afterYield;
    afterYield = null;
    then();
  };
  function yieldThen(then) {
    afterYield = then;
    yielder.port2.postMessage(0);
  }

  // The refresh that began last at that time.
  function latest(time) {
    return Math.floor((time - origin) / period);
  }

  const machine = {
    mode13h(videoMemory, width, height, palette, refreshHz, square) {
      video = videoMemory;
      canvas.width = width;
      canvas.height = height;
      image = context.createImageData(width, height);
      pixels = new Uint32Array(image.data.buffer);
      const bytes = new Uint8Array(4);
      const word = new Uint32Array(bytes.buffer);
      colours = new Uint32Array(256);
      for (let i = 0; i < 256; i++) {
        bytes.set([palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 255]);
        colours[i] = word[0];
      }
      squarePixels = square;
      canvas.hidden = false;
      fit();
      running = true;
      say('');
      root.dataset.state = 'running';
      period = refreshHz > 0 ? 1000 / refreshHz : 0;
      origin = performance.now();
      next = 1;
      refresh();
    },

    // The status port is read: returns (wakeUp) at the start of the next refresh, asleep until
    // then. A read after refreshes went by unseen (a tab in the background) sees the latest one
    // at once, without a burst through the others.
    retrace(wakeUp) {
      if (period === 0) {
        refresh();
        yieldThen(wakeUp);
        return;
      }
      const now = performance.now();
      const deadline = origin + next * period;
      if (now < deadline) {
        // Woken late (a tab in the background has its timers held back), it is the latest.
        sleepUntil(deadline, function () {
          next = Math.max(next + 1, latest(performance.now()) + 1);
          refresh();
          wakeUp();
        });
        return;
      }
      next = latest(now) + 1;
      refresh();
      yieldThen(wakeUp);
    },

    // The run is over: the canvas keeps the last presented frame, and the page is given back
    // from full screen so that its message shows.
    modeText(framesPresented) {
      running = false;
      if (paintPending) cancelAnimationFrame(paintPending);
      takePicture();
      paint();
      if (document.fullscreenElement) document.exitFullscreen().catch(function () {});
      root.dataset.frames = String(framesPresented);
      root.dataset.state = 'ended';
      message.textContent = program + ' ended after ' + framesPresented +
        (framesPresented === 1 ? ' frame. ' : ' frames. ');
      const again = document.createElement('a');
      again.href = location.href;
      again.textContent = 'Run it again';
      message.append(again, ' (or reload the page).');
      message.className = 'ended';
    },

    keyWaiting() {
      return keyWaiting;
    },
  };

  // A keystroke stays waiting once pressed, as on the PC: the program sees it at its next poll.
  window.addEventListener('keydown', function (event) {
    if (!modifierKeys.has(event.key) && event.key !== 'F11') keyWaiting = true;
  });

  // The whole page goes full screen, its line of buttons with it: on a screen without a keyboard
  // the End button must stay within reach.
  function toggleFullScreen() {
    if (document.fullscreenElement) document.exitFullscreen();
    else if (root.requestFullscreen) root.requestFullscreen().catch(function () {});
  }

  // A click or a tap on the picture is never an end: no page can know how slow a double-click
  // the system allows, and on a touch screen a double tap is how one asks for full screen. The
  // End button is the keystroke of a screen without a keyboard.
  canvas.addEventListener('dblclick', toggleFullScreen);
  // The buttons must not keep the focus, where Space or Enter would press them again.
  for (const button of [fullScreenButton, endButton]) {
    button.addEventListener('mousedown', function (event) {
      event.preventDefault();
    });
  }
  fullScreenButton.addEventListener('click', toggleFullScreen);
  endButton.addEventListener('click', function () {
    if (running) keyWaiting = true;
  });

  // The hint speaks of what this screen has: keys, or taps.
  if (window.matchMedia && window.matchMedia('(hover: none) and (pointer: coarse)').matches) {
    hint.textContent = 'Tap End to end it; double-tap the picture for full screen.';
  }

  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);

  function setting(name) {
    return new URLSearchParams(location.search).get(name); // null when the address has none
  }

  // Every way the start can fail says so, naming what is missing.
  function cannotStart(cause) {
    say(program + ' could not be started: ' + cause, 'error');
  }

  const wasmFile = program + '.wasm';
  // The program's code is fetched here rather than by the module, so that a missing or broken
  // file is named in a visitor's words.
  function instantiateWasm(imports, done) {
    fetch(wasmFile).then(function (response) {
      if (!response.ok) throw new Error(wasmFile + ' is missing from the site (HTTP ' + response.status + ')');
      return response.arrayBuffer();
    }, function () {
      throw new Error(wasmFile + ' could not be fetched (the connection failed)');
    }).then(function (bytes) {
      return WebAssembly.instantiate(bytes, imports).catch(function (error) {
        throw new Error(wasmFile + ' is not a program this browser can run (' + error.message + ')');
      });
    }).then(function (result) {
      done(result.instance, result.module);
    }, function (error) {
      cannotStart(error.message);
    });
    return {};
  }

  if (location.protocol === 'file:') {
    cannotStart('pages opened from a file cannot load WebAssembly: serve the folder over HTTP');
  } else if (typeof WebAssembly !== 'object') {
    cannotStart('this browser has no WebAssembly, or it is turned off');
  } else if (typeof cubes !== 'function') {
    cannotStart(program + '.js is missing from the site, or is not the program');
  } else {
    say('Loading ' + program + '...');
    cubes({ machine: machine, instantiateWasm: instantiateWasm,
      onAbort: function (what) { cannotStart(String(what)); } }).then(function (module) {
      const refused = module.ccall('web_check_settings', 'string', ['string', 'string', 'string'],
        [setting('frames'), setting('refresh'), setting('aspect')]);
      if (refused) {
        say(refused, 'error');
        return;
      }
      module.callMain([]);
    }, function (error) {
      cannotStart(String(error));
    });
  }
})();
