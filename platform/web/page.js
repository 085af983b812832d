// One program's page: the PC's screen, sleep and keyboard, given to the program built to
// WebAssembly. The program keeps its own frame loop and its machine's refresh schedule; each
// read of the status port comes here, asleep until the deadline the schedule gave.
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
  let paced = true;        // false: every read of the status port is a refresh at once
  let followsDisplay = false; // each of the display's frames is a refresh (?refresh=display)
  let precise = false;     // refreshes closer together than a timer's slack
  let keyWaiting = false;
  let running = false;
  let image = null;        // the picture of the latest refresh, as canvas pixels
  let pixels = null;       // its 32-bit view
  let colours = null;      // palette index to canvas pixel
  let video = null;        // video memory, inside the module's memory
  let paintPending = 0;    // animation frame request, 0 when none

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
    shownFrame = ++refreshes - 3;
    if (!paced) paint();
    else if (!paintPending) paintPending = requestAnimationFrame(paint);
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

  // Asleep until the deadline has truly passed: setTimeout counts whole milliseconds and may
  // fire a little early. Each timer is set from a task of its own, never from a timer's
  // callback, where timers nested five deep are held to 4 ms at least (a page asked for 1000 Hz
  // would get 250). A timer may also fire up to a couple of milliseconds late: where refreshes
  // come closer together than that, the last stretch is waited through tasks of their own
  // instead, at the cost of the processor for that stretch, so that no wake goes past the next
  // refresh.
  const timerSlackMs = 2;
  function sleepUntil(deadline, then) {
    const left = deadline - performance.now();
    const resume = function () { sleepUntil(deadline, then); };
    if (left <= 0) then();
    // A page in the background has its timers held back: it does not spin meanwhile.
    else if (!precise || document.hidden) setTimeout(yieldThen, Math.ceil(left), resume);
    else if (left > timerSlackMs) setTimeout(yieldThen, Math.floor(left - timerSlackMs), resume);
    else yieldThen(resume);
  }

  const machine = {
    // period: the milliseconds between refreshes, 0 when unpaced, -1 following the display.
    mode13h(videoMemory, width, height, palette, period, square) {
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
      paced = period > 0;
      followsDisplay = period < 0;
      precise = paced && period < 2.5 * timerSlackMs;
      canvas.hidden = false;
      fit();
      running = true;
      say('');
      root.dataset.state = 'running';
      refresh();
    },

    // The status port is read: asleep until the deadline the program's schedule gave, then the
    // screen shows video memory and the program goes on (wakeUp) with the time it woke, which
    // the schedule judges (woken late, a tab in the background, it sees the latest refresh).
    // Without a deadline (unpaced, or a refresh already due) the screen shows video memory at
    // once, and the page takes its events before the program goes on.
    retrace(deadline, wakeUp) {
      // Following the display: the refresh is its next frame, painted then.
      if (followsDisplay) {
        requestAnimationFrame(function () {
          refresh();
          wakeUp(0);
        });
        return;
      }
      if (deadline < 0) {
        refresh();
        yieldThen(function () { wakeUp(0); });
        return;
      }
      sleepUntil(deadline, function () {
        const woke = performance.now();
        refresh();
        wakeUp(woke);
      });
    },

    // The program cannot run: its one line, and nothing more.
    stop(line) {
      say(line, 'error');
      root.dataset.state = 'stopped';
    },

    // The run is over: the canvas keeps the last presented frame, and the page is given back
    // from full screen so that its message shows.
    modeText(framesPresented) {
      running = false;
      if (paintPending) cancelAnimationFrame(paintPending);
      takePicture();
      paint();
      shownFrame = framesPresented - 1;
      followInLab();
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

  // The lab link opens the frame on the screen. Refreshes show video memory as it was before
  // the present that follows them: the first after the mode switch and the first retrace show
  // the blank screen, the next one frame 0, whose angle is 0.
  let refreshes = 0;
  let shownFrame = -1;
  const inLab = document.getElementById('in-lab');
  function followInLab() {
    inLab.href = 'lab.html?angle=' + (Math.max(shownFrame, 0) % 360) + '&paused=1';
  }
  for (const event of ['pointerdown', 'focus', 'click']) inLab.addEventListener(event, followInLab);

  new ResizeObserver(fit).observe(stage);
  window.addEventListener('resize', fit);

  // Every way the start can fail says so, naming what is missing.
  function cannotStart(cause) {
    if (root.dataset.state === 'stopped') return; // the program said why itself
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
      // The program reads the address's settings itself, as the stand-in reads its environment.
      const refused = module.ccall('web_check_settings', 'string', [], []);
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
