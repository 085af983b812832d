// The lab: the three programs' frames at one angle, played, paused and stepped, with overlays of
// what their code computed at that angle. Every picture and every number comes from the
// programs' own code (lab-frames.js, lab-core.js); this page only shows them.
//
// Tests and tools may rely on <html data-angle="A" data-state="playing|paused">, set once the
// view for angle A is painted, and on the canvases #wirecube, #facecube and #cullcube, whose
// 320x200 backing stores hold exactly those programs' frames at A. Stepping through the drawing
// (?step=K&pixels=N), <html data-step="K" data-pixels="N"> once painted, and the canvases hold
// each program's off-screen frame after the first K steps of its loop and the first N writes of
// the next. With ?pixel=X,Y, #history-wirecube, #history-facecube and #history-cullcube hold one
// element per write to it, in order, each with data-step (counting from 1) and data-value.
'use strict';

(function () {
  const root = document.documentElement;
  const programs = cubesFrames.programs;
  const turn = 360;
  const faceCount = 6;
  const speeds = ['1', '5', '35', '70.086', 'display'];
  const defaultSpeed = '70.086';
  const overlayNames = ['vertices', 'edges', 'magnifier', 'spans', 'order', 'facing', 'numbers'];
  const pixelsPerDegree = 4;   // a drag across a picture turns the cube a degree per this many CSS px
  const tapSlop = 6;           // a press that moves less than this is a tap
  const addressEveryMs = 500;  // the magnifier following the mouse moves the address at most this often
  const readableSpeed = 5;     // at this speed or slower a table that changes each frame can be read
  const lastStep = 13;         // the scrubber's last place, the present: past every loop's last step
  let firstGrey = null;        // the solid programs' first greys, from the module
  const lensColumns = 21;
  const lensRows = 15;
  const lensCell = 16;

  const el = (id) => document.getElementById(id);
  const playButton = el('play');
  const slider = el('angle');
  const angleShown = el('angle-shown');
  const speedChoice = el('speed');
  const faceChoice = el('face');
  const message = el('message');
  const panel = el('panel');
  const magnifier = el('magnifier');
  const overlayBoxes = Array.from(document.querySelectorAll('.overlays input[type=checkbox]'));
  const figures = {};
  for (const program of programs) {
    const figure = document.querySelector(`figure[data-program=${program}]`);
    figures[program] = {
      figure,
      canvas: el(program),
      screen: figure.querySelector('.screen'),
      marks: figure.querySelector('.marks'),
      labels: figure.querySelector('.labels'),
      notes: figure.querySelector('.notes'),
      lens: figure.querySelector('canvas.lens'),
      stepNote: figure.querySelector('.step-note'),
      history: figure.querySelector('.history'),
    };
  }

  const view = {
    angle: 0,
    playing: true,
    speed: defaultSpeed,
    overlays: new Set(),
    face: 1,
    lens: { x: 160, y: 100 },
    step: null,                // stepping: the steps of the drawing shown; null: the whole frame
    pixels: 0,                 // and the writes of the next step shown
    pixel: null,               // the pixel whose history is shown
  };
  let painter = null;
  let numbers = null;          // the overlay data at the angle shown
  const frames = {};           // program -> its frame's palette indices at the angle shown

  // --- the address ------------------------------------------------------------------------

  const problems = [];

  function wholeNumber(text, least, most) {
    if (!/^[0-9]{1,4}$/.test(text)) return null;
    const n = Number(text);
    return n >= least && n <= most ? n : null;
  }

  // A value as the program pages show it in a message: printable ASCII as it is, any other
  // byte (and the quote and the backslash) as \xNN.
  function shownValue(value) {
    let out = '';
    for (const byte of new TextEncoder().encode(value)) {
      const kept = byte >= 0x20 && byte < 0x7f && byte !== 0x27 && byte !== 0x5c;
      out += kept ? String.fromCharCode(byte) : `\\x${byte.toString(16).padStart(2, '0')}`;
    }
    return out;
  }

  // The view the address asks for, by the program pages' rules: a value the lab cannot take,
  // or a setting given twice, is named in the message, the setting keeps its default, and the
  // view does not start playing.
  function readAddress() {
    const query = new URLSearchParams(location.search);
    const take = (name, parse, accepts) => {
      const values = query.getAll(name);
      if (!values.length) return;
      if (values.length > 1) {
        problems.push(`${name} is given twice ('${shownValue(values[0])}', then '${shownValue(values[1])}'); it takes one value: ${accepts}`);
      } else if (parse(values[0]) === false) {
        problems.push(`${name}='${shownValue(values[0])}' is not valid; it takes ${accepts}`);
      }
    };
    const place = (v, set) => {
      const m = /^([0-9]{1,3}),([0-9]{1,3})$/.exec(v);
      if (!m || Number(m[1]) > 319 || Number(m[2]) > 199) return false;
      set({ x: Number(m[1]), y: Number(m[2]) });
    };
    take('angle', (v) => {
      const n = wholeNumber(v, 0, turn - 1);
      if (n === null) return false;
      view.angle = n;
    }, 'a whole number of degrees from 0 to 359');
    take('paused', (v) => {
      if (v !== '0' && v !== '1') return false;
      view.playing = v === '0';
    }, '1 or 0');
    take('speed', (v) => {
      if (!speeds.includes(v)) return false;
      view.speed = v;
    }, `one of ${speeds.join(', ')}`);
    take('overlay', (v) => {
      const names = v === '' ? [] : v.split(',');
      if (!names.every((n) => overlayNames.includes(n))) return false;
      view.overlays = new Set(names);
    }, `a list of ${overlayNames.join(', ')}`);
    take('face', (v) => {
      const n = wholeNumber(v, 0, faceCount - 1);
      if (n === null) return false;
      view.face = n;
    }, 'a whole number from 0 to 5');
    take('lens', (v) => place(v, (at) => (view.lens = at)),
      'the magnifier\'s place x,y, x from 0 to 319 and y from 0 to 199');
    take('step', (v) => {
      const n = wholeNumber(v, 0, 9999);
      if (n === null) return false;
      view.step = n;
    }, 'the steps of the drawing shown, a whole number from 0 to 9999');
    take('pixels', (v) => {
      const n = wholeNumber(v, 0, 9999);
      if (n === null) return false;
      view.pixels = n;
    }, 'the writes of the next step shown, a whole number from 0 to 9999');
    take('pixel', (v) => place(v, (at) => (view.pixel = at)),
      'the pixel x,y whose history is shown, x from 0 to 319 and y from 0 to 199');
    if (view.pixels && view.step === null) view.step = 0;
    if (view.step !== null || problems.length) view.playing = false;
  }

  function address() {
    const query = new URLSearchParams();
    query.set('angle', String(view.angle));
    if (!view.playing) query.set('paused', '1');
    if (view.speed !== defaultSpeed) query.set('speed', view.speed);
    const on = overlayNames.filter((n) => view.overlays.has(n));
    if (on.length) query.set('overlay', on.join(','));
    if (view.overlays.has('spans')) query.set('face', String(view.face));
    if (view.overlays.has('magnifier')) query.set('lens', `${view.lens.x},${view.lens.y}`);
    if (view.step !== null) query.set('step', String(view.step));
    if (view.step !== null && view.pixels) query.set('pixels', String(view.pixels));
    if (view.pixel) query.set('pixel', `${view.pixel.x},${view.pixel.y}`);
    return '?' + query.toString().replace(/%2C/g, ',');
  }

  let addressWritten = 0;
  let addressTimer = 0;
  // An address the lab refused a value of stays as it is, the value the message names in it,
  // until the visitor changes the view.
  let addressHeld = false;
  // Browsers refuse a page that rewrites its address dozens of times a second: changes that
  // come that often (the magnifier following the mouse) are followed twice a second, the last
  // of them always; any other at once. While the cube turns, the address says it plays, from
  // the angle it started at, and is not rewritten at each frame.
  function followAddress(frequent) {
    if (addressHeld) return;
    clearTimeout(addressTimer);
    const wait = frequent ? addressWritten + addressEveryMs - performance.now() : 0;
    if (wait > 0) {
      addressTimer = setTimeout(followAddress, wait);
      return;
    }
    addressWritten = performance.now();
    const next = address();
    if (next !== location.search) history.replaceState(null, '', next);
  }

  // --- painting ---------------------------------------------------------------------------

  let steps = null;            // the three loops' steps at the angle shown, while stepping
  let overlaysShown = true;    // whether the marks or the panel may show something to clear
  let steppingShown = true;
  let controlsShown = 0;       // when the numbers shown last followed the play
  let textsDue = true;         // whether they follow at this painting
  const controlsEveryMs = 250;
  const set = (node, property, value) => {
    if (node[property] !== value) node[property] = value;
  };

  // The tables can be read when the view stands still or changes slowly.
  const readable = () => !view.playing || Number(view.speed) <= readableSpeed;

  // What the code computed at an angle depends on the angle alone: each of the 360 is worked
  // out once, and a turning cube comes back to it.
  const overlays = new Map();
  function overlayAt(angle) {
    if (!overlays.has(angle)) overlays.set(angle, painter.overlay(angle));
    return overlays.get(angle);
  }

  // The steps at an angle, and a pixel's history there, kept for the last asked: stepping and
  // walking ask again at every write.
  function lastOf(work) {
    let key = null, value = null;
    return (...args) => {
      const asked = args.join(',');
      if (asked !== key) {
        key = asked;
        value = work(...args);
      }
      return value;
    };
  }
  const stepsAt = lastOf((angle) => painter.steps(angle));
  const historyAt = lastOf((angle, x, y) => painter.history(angle, x, y));

  function paint() {
    const stepping = view.step !== null;
    for (const program of programs) {
      const canvas = figures[program].canvas;
      frames[program] = stepping ? painter.paintStep(canvas, program, view.angle, view.step, view.pixels)
        : painter.paint(canvas, program, view.angle);
    }
    numbers = view.overlays.size ? overlayAt(view.angle) : null;
    steps = stepping || view.pixel ? stepsAt(view.angle) : null;
    // While the cube turns faster than anyone reads a number, the numbers beside the slider and
    // on the vertices follow a few times a second; the pictures and the marks, every frame.
    const now = performance.now();
    textsDue = readable() || now - controlsShown >= controlsEveryMs;
    if (textsDue) controlsShown = now;
    // What shows nothing is cleared once, not again at every frame.
    const marked = Boolean(numbers || steps);
    if (marked || overlaysShown) drawOverlays();
    overlaysShown = marked;
    if (steps || steppingShown) drawStepping();
    steppingShown = Boolean(steps);
    endDrawing();
    if (textsDue) {
      set(slider, 'value', String(view.angle));
      set(angleShown, 'textContent', `${view.angle}°`);
    }
    set(playButton, 'textContent', view.playing ? 'Pause' : 'Play');
    if (playButton.getAttribute('aria-pressed') !== String(!view.playing)) playButton.setAttribute('aria-pressed', String(!view.playing));
    root.dataset.angle = String(view.angle);
    root.dataset.state = view.playing ? 'playing' : 'paused';
    if (stepping) {
      root.dataset.step = String(view.step);
      root.dataset.pixels = String(view.pixels);
    } else {
      delete root.dataset.step;
      delete root.dataset.pixels;
    }
    if (!view.playing) followAddress();
  }

  const wrap = (a) => ((a % turn) + turn) % turn;

  // --- playing ----------------------------------------------------------------------------

  let animation = 0;
  let origin = 0;       // when the play began, at its start angle
  let startAngle = 0;
  let ticks = 0;        // degrees turned since then

  // At a rate, the angle is where the play's clock says (frames a refresh came too late for are
  // not shown); at the display's rate, one degree for every animation frame, each painted.
  function tick(now) {
    animation = requestAnimationFrame(tick);
    if (view.speed === 'display') {
      view.angle = wrap(view.angle + 1);
      paint();
      return;
    }
    const due = Math.floor((now - origin) * Number(view.speed) / 1000);
    if (due <= ticks) return;
    ticks = due;
    view.angle = wrap(startAngle + due);
    paint();
  }

  function startClock() {
    origin = performance.now();
    startAngle = view.angle;
    ticks = 0;
  }

  function play() {
    view.playing = true;
    view.step = null;
    view.pixels = 0;
    view.pixel = null;
    stopWalk();
    startClock();
    cancelAnimationFrame(animation);
    animation = requestAnimationFrame(tick);
    paint();
    followAddress();
  }

  function pause() {
    view.playing = false;
    cancelAnimationFrame(animation);
    animation = 0;
  }

  function toggle() {
    if (view.playing) {
      pause();
      paint();
    } else {
      play();
    }
  }

  function turnTo(angle) {
    if (view.playing) pause();
    view.angle = wrap(angle);
    paint();
  }

  // --- stepping through the drawing ------------------------------------------------------

  const loops = () => steps.programs;
  // The most writes any program's step K + 1 makes (0 past every loop's end).
  const mostWrites = (k) => Math.max(0, ...loops().map((list) => (k < list.length ? list[k].writes : 0)));

  function showStep(k, n = 0) {
    if (view.playing) pause();
    view.step = Math.max(0, Math.min(lastStep, k));
    view.pixels = Math.max(0, n);
    paint();
  }

  function stepBy(d) {
    if (view.step === null) showStep(d < 0 ? lastStep - 1 : 0);
    else showStep(view.step + d);
  }

  // One write on (or back), or one row on: N moves to the next row's first write among the
  // programs' faces, one write along an edge. A step's last write leads to the next step.
  function pixelBy(d, pace = 'pixel') {
    if (view.step === null) return showStep(d < 0 ? lastStep - 1 : 0, 0);
    if (!steps) steps = stepsAt(view.angle);
    let k = view.step, n = view.pixels;
    if (d < 0) {
      if (n > 0) return showStep(k, Math.min(n, mostWrites(k)) - 1);
      if (k > 0) return showStep(k - 1, Math.max(0, mostWrites(k - 1) - 1));
      return;
    }
    const most = mostWrites(k);
    if (n >= most) {
      if (k >= lastStep) return false;
      return showStep(k + 1, 0), true;
    }
    let next = n + 1;
    if (pace === 'row') {
      const starts = loops().flatMap((list) => (k < list.length && list[k].rows ? list[k].rows.map((r) => r[3]) : []))
        .filter((first) => first > n);
      next = starts.length ? Math.min(...starts) : most;
    }
    showStep(k, next);
    return true;
  }

  let walking = 0;
  function stopWalk() {
    clearInterval(walking);
    walking = 0;
    el('walk').textContent = 'Walk';
  }
  function walk() {
    if (walking) return stopWalk();
    if (view.step === null || view.step >= lastStep) showStep(0);
    el('walk').textContent = 'Stop';
    walking = setInterval(() => {
      if (!pixelBy(1, el('pace').value)) stopWalk();
    }, 1000 / Number(el('rate').value));
  }

  const point2 = (x, y) => `(${x}, ${y})`;

  // What each program's step in hand does, under its picture: the edge walked with the walk's
  // numbers, the face filled with the row's two ends.
  function describe(program, list) {
    const k = view.step, n = view.pixels;
    if (k === 0 && n === 0) return 'The clear: every byte of the frame set to 0.';
    if (k >= list.length) return `All ${list.length} steps drawn: this is the frame the present copies to the screen.`;
    const s = list[k], what = program === 'wirecube' ? `Edge ${k}` : `Face ${k}`;
    if (!s.draws) return `Step ${k + 1}, face ${k}: culled, its facing value ${signed(s.normal)} is not negative; nothing is written.`;
    const shown = Math.min(n, s.writes);
    if (program === 'wirecube') {
      const [first, last] = s.ends;
      const alongX = Math.abs(last[0] - first[0]) > Math.abs(last[1] - first[1]);
      let text = `Step ${k + 1}, edge ${k} from vertex ${s.from} ${point2(first[0], first[1])} to vertex ${s.to} ` +
        `${point2(last[0], last[1])}, walked along ${alongX ? 'x' : 'y'}: ${shown} of ${s.writes} pixels written.`;
      if (shown > 0) {
        const [x, y, error, stepped] = s.walk[shown - 1];
        text += ` Pixel ${shown} at ${point2(x, y)}, error term ${error}; then the ${alongX ? 'row' : 'column'} ` +
          `${stepped ? 'steps' : 'stays'}.`;
      }
      return text;
    }
    let text = `Step ${k + 1}, face ${k} in grey ${s.value}: ${s.rows.length} rows, ${shown} of ${s.writes} pixels written.`;
    const row = s.rows.findLast((r) => r[3] < shown);
    if (row) text += ` Row ${row[0]}: from ${row[1]} (filled) to ${row[2]} (not filled), ${Math.min(shown - row[3], row[2] - row[1])} of ${row[2] - row[1]} written.`;
    return text;
  }

  function drawStepping() {
    const stepping = view.step !== null;
    const k = stepping ? view.step : lastStep;
    el('step').value = String(Math.min(k, lastStep));
    el('step-shown').textContent = !stepping ? 'the whole frame' : k === 0 && !view.pixels ? 'the clear'
      : k >= lastStep ? 'the present' : `after step ${k}${view.pixels ? ` and ${view.pixels} writes` : ''}`;
    programs.forEach((program, p) => {
      const note = figures[program].stepNote;
      note.hidden = !stepping;
      if (stepping) note.textContent = describe(program, steps.programs[p]);
      if (stepping) drawStepMarks(program, steps.programs[p]);
    });
    drawHistory();
  }

  // The step in hand on the picture: the edge being walked and its pixel, the face's row.
  function drawStepMarks(program, list) {
    const k = view.step, n = view.pixels;
    if (k >= list.length || !list[k].draws) return;
    const s = list[k], marks = figures[program].marks;
    if (program === 'wirecube') {
      const [a, b] = s.ends;
      shape(marks, 'line', { x1: a[0] + 0.5, y1: a[1] + 0.5, x2: b[0] + 0.5, y2: b[1] + 0.5, class: 'step-edge' });
      if (n > 0) {
        const [x, y] = s.walk[Math.min(n, s.walk.length) - 1];
        shape(marks, 'rect', { x: x - 1, y: y - 1, width: 3, height: 3, class: 'step-pixel' });
      }
      return;
    }
    const row = s.rows.findLast((r) => r[3] < n) ?? (n === 0 ? null : s.rows.at(-1));
    if (row) shape(marks, 'rect', { x: row[1], y: row[0], width: row[2] - row[1], height: 1, class: 'step-row' });
  }

  // Every write to the chosen pixel, program by program; each entry shows the frame after it.
  function drawHistory() {
    const history = view.pixel ? historyAt(view.angle, view.pixel.x, view.pixel.y) : null;
    programs.forEach((program, p) => {
      const box = figures[program].history;
      box.hidden = !history;
      if (!history) return;
      box.querySelector('.at').textContent = `${point2(view.pixel.x, view.pixel.y)} in ${program}`;
      const list = box.querySelector('ol');
      const { writes, passed } = history.programs[p];
      list.replaceChildren(...writes.map(([step, value, was]) => {
        const item = document.createElement('li');
        item.dataset.step = String(step);
        item.dataset.value = String(value);
        const jump = document.createElement('button');
        jump.type = 'button';
        jump.textContent = `step ${step}`;
        jump.addEventListener('click', () => {
          addressHeld = false;
          showStep(step, 0);
        });
        const what = program === 'wirecube' ? `edge ${step - 1}` : `face ${step - 1}`;
        item.append(jump, ` ${what} wrote ${value} over ${was}`);
        if (view.step !== null && step <= view.step) item.className = 'done';
        return item;
      }));
      const said = [];
      if (!writes.length) said.push('No step writes it: it stays 0, the clear\'s.');
      for (const [step, why] of passed) {
        said.push(why === 'culled' ? `Face ${step - 1} (step ${step}) would cover it, but is culled.`
          : `Face ${step - 1} (step ${step}) ends its row just before it: the right end is not filled.`);
      }
      box.querySelector('.passed').textContent = said.join(' ');
    });
  }

  // --- controls ---------------------------------------------------------------------------

  // Whatever the visitor changes, the address follows from then on.
  document.addEventListener('input', () => (addressHeld = false), true);
  document.addEventListener('click', () => (addressHeld = false), true);
  document.addEventListener('keydown', () => (addressHeld = false), true);
  document.addEventListener('pointerdown', () => (addressHeld = false), true);

  el('step').addEventListener('input', () => showStep(Number(el('step').value)));
  el('step-back').addEventListener('click', () => stepBy(-1));
  el('step-forward').addEventListener('click', () => stepBy(1));
  el('pixel-back').addEventListener('click', () => pixelBy(-1, el('pace').value));
  el('pixel-forward').addEventListener('click', () => pixelBy(1, el('pace').value));
  el('walk').addEventListener('click', walk);
  el('rate').addEventListener('change', () => {
    if (walking) {
      stopWalk();
      walk();
    }
  });

  function choosePixel(at) {
    view.pixel = at;
    if (painter) paint();
  }

  playButton.addEventListener('click', toggle);
  el('back').addEventListener('click', () => turnTo(view.angle - 1));
  el('forward').addEventListener('click', () => turnTo(view.angle + 1));
  slider.addEventListener('input', () => turnTo(Number(slider.value)));
  speedChoice.addEventListener('change', () => {
    view.speed = speedChoice.value;
    if (view.playing) startClock();
    followAddress();
  });
  faceChoice.addEventListener('change', () => {
    view.face = Number(faceChoice.value);
    if (painter) paint();
  });
  for (const box of overlayBoxes) {
    box.addEventListener('change', () => {
      if (box.checked) view.overlays.add(box.value);
      else view.overlays.delete(box.value);
      if (painter) paint();
    });
  }

  window.addEventListener('keydown', (event) => {
    if (!painter || event.ctrlKey || event.metaKey || event.altKey) return;
    // A list takes its own arrow keys.
    if (event.target instanceof HTMLSelectElement && event.key !== ' ') return;
    if (event.key === ' ') {
      // Not also pressing the button or ticking the box that has the focus, nor scrolling.
      event.preventDefault();
      if (!event.repeat) toggle();
    } else if (event.shiftKey && event.key.startsWith('Arrow')) {
      // The pixel whose history is shown.
      event.preventDefault();
      const at = view.pixel ?? { ...view.lens };
      const d = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] }[event.key];
      choosePixel({ x: Math.min(319, Math.max(0, at.x + d[0])), y: Math.min(199, Math.max(0, at.y + d[1])) });
    } else if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
      event.preventDefault();
      turnTo(view.angle + (event.key === 'ArrowLeft' ? -1 : 1));
    } else if (event.key === '[' || event.key === ']') {
      stepBy(event.key === '[' ? -1 : 1);
    } else if (event.key === ',' || event.key === '.') {
      pixelBy(event.key === ',' ? -1 : 1, el('pace').value);
    } else if (event.key === 'w' || event.key === 'W') {
      walk();
    }
  });

  // A tap or click on a picture plays or pauses (with the magnifier on, a tap puts it there);
  // a drag across one turns the cube; the mouse over one moves the magnifier.
  function framePixel(screen, event) {
    const box = screen.getBoundingClientRect();
    const x = Math.floor((event.clientX - box.left) / box.width * 320);
    const y = Math.floor((event.clientY - box.top) / box.height * 200);
    return { x: Math.min(319, Math.max(0, x)), y: Math.min(199, Math.max(0, y)) };
  }

  // Only the magnifier and its boxes are drawn again: the mouse moves it at every event.
  function moveLens(at) {
    view.lens = at;
    if (!painter) return;
    if (numbers) {
      for (const program of programs) {
        const x = String(view.lens.x - (lensColumns >> 1)), y = String(view.lens.y - (lensRows >> 1));
        const box = figures[program].marks.querySelector('.lens-box');
        if (box) {
          setAttribute(box, 'x', x);
          setAttribute(box, 'y', y);
        }
        const layer = figures[program].layer;
        const drawnBox = layer.shapes.find((s) => s.attributes.class === 'lens-box');
        if (drawnBox) {
          Object.assign(drawnBox.attributes, { x, y });
          drawLayer(layer);
        }
        drawLens(program);
      }
    }
    showLensAt();
    followAddress(true);
  }

  for (const program of programs) {
    const screen = figures[program].screen;
    let press = null;
    screen.addEventListener('pointerdown', (event) => {
      if (!painter || event.button !== 0) return;
      press = { id: event.pointerId, x: event.clientX, angle: view.angle, dragging: false };
      screen.setPointerCapture(event.pointerId);
    });
    screen.addEventListener('pointermove', (event) => {
      if (!painter) return;
      if (!press || press.id !== event.pointerId) {
        if (event.pointerType === 'mouse' && view.overlays.has('magnifier')) moveLens(framePixel(screen, event));
        return;
      }
      const dx = event.clientX - press.x;
      if (!press.dragging && Math.abs(dx) < tapSlop) return;
      press.dragging = true;
      const angle = wrap(press.angle + Math.round(dx / pixelsPerDegree));
      if (angle !== view.angle || view.playing) turnTo(angle);
    });
    screen.addEventListener('pointerup', (event) => {
      if (!press || press.id !== event.pointerId) return;
      const tapped = !press.dragging;
      press = null;
      if (!tapped) return;
      if (view.step !== null || view.pixel) {
        const at = framePixel(screen, event);
        if (view.overlays.has('magnifier')) moveLens(at);
        choosePixel(at);
      } else if (event.pointerType !== 'mouse' && view.overlays.has('magnifier')) moveLens(framePixel(screen, event));
      else toggle();
    });
    screen.addEventListener('pointercancel', () => (press = null));
  }

  // --- overlays ---------------------------------------------------------------------------

  // While the cube turns, the marks and labels are not nodes of the page but drawings, listed
  // for each picture and drawn at the end of each painting on the picture's layer
  // (canvas.drawn) with the styles the page gives the nodes: moving hundreds of nodes at every
  // frame, the browser would spend more on their style and layout than the programs spend on
  // their frames. Paused, they are nodes again, for a reader, a screen reader and the tests.
  let onLayer = false;
  const layered = new Map(); // a picture's marks or labels -> its layer
  const resized = new ResizeObserver((entries) => {
    for (const entry of entries) {
      const layer = layered.get(entry.target);
      layer.width = entry.contentRect.width;
      layer.height = entry.contentRect.height;
      if (layer.used) drawLayer(layer);
    }
  });
  for (const program of programs) {
    const { screen, marks, labels } = figures[program];
    const layer = { canvas: screen.querySelector('canvas.drawn'), shapes: [], labels: [], texts: [], used: false, width: 0, height: 0 };
    figures[program].layer = layer;
    layered.set(marks, layer).set(labels, layer);
    resized.observe(labels);
  }

  function drawLayerOf(program) {
    const layer = figures[program].layer;
    const has = layer.shapes.length > 0 || layer.labels.length > 0;
    if (has || layer.used) drawLayer(layer);
    layer.used = has;
  }

  // While the cube turns, a picture scrolled out of sight has its layer and its enlarged view
  // drawn again as it comes back, not at every frame (on a phone, one picture of the three is
  // on the screen at a time).
  const inSight = new Map(programs.map((program) => [program, true]));
  const sighted = new IntersectionObserver((entries) => {
    for (const entry of entries) {
      const program = entry.target.dataset.program;
      const back = entry.isIntersecting && !inSight.get(program);
      inSight.set(program, entry.isIntersecting);
      if (!back || !onLayer) continue;
      drawLayerOf(program);
      if (numbers && view.overlays.has('magnifier')) drawLens(program);
    }
  });
  for (const program of programs) sighted.observe(figures[program].figure);
  const drawnNow = (program) => !onLayer || inSight.get(program);

  // The style the page gives a mark or a label of a kind, read once off a node made for it.
  const styles = new Map();
  function styleOf(key, make) {
    if (!styles.has(key)) {
      const node = make();
      const read = (n) => {
        const c = getComputedStyle(n);
        return {
          fill: c.fill, stroke: c.stroke, width: parseFloat(c.strokeWidth) || 0, opacity: Number(c.opacity),
          dashes: c.strokeDasharray === 'none' ? [] : c.strokeDasharray.split(/[ ,]+/).map(parseFloat),
          colour: c.color, background: c.backgroundColor, radius: parseFloat(c.borderTopLeftRadius) || 0,
          padding: [parseFloat(c.paddingLeft), parseFloat(c.paddingRight)], lineHeight: parseFloat(c.lineHeight),
          font: `${c.fontStyle} ${c.fontWeight} ${c.fontSize} ${c.fontFamily}`,
        };
      };
      const style = read(node);
      if (node.firstElementChild) style.bold = read(node.firstElementChild);
      node.remove();
      styles.set(key, style);
    }
    return styles.get(key);
  }
  const markStyle = (name, kind) => styleOf(`${name}.${kind}`, () => {
    const node = document.createElementNS(svgNS, name);
    node.setAttribute('class', kind);
    return figures.wirecube.marks.appendChild(node);
  });
  const labelStyle = (kind) => styleOf(`label.${kind}`, () => {
    const node = document.createElement('span');
    node.className = `label ${kind}`;
    node.append(document.createElement('b'));
    return figures.wirecube.labels.appendChild(node);
  });

  // The arrow head at a mark's end (arrowMarker's): 5 frame pixels long, its tip on the end.
  const arrowHead = [[0, 1], [10, 5], [0, 9]];

  function drawLayer(layer) {
    const { canvas, width, height } = layer;
    const ratio = window.devicePixelRatio || 1;
    const across = Math.round(width * ratio), down = Math.round(height * ratio);
    if (canvas.width !== across) canvas.width = across;
    if (canvas.height !== down) canvas.height = down;
    const c = layer.context ??= canvas.getContext('2d');
    c.setTransform(1, 0, 0, 1, 0, 0);
    c.clearRect(0, 0, across, down);
    if (!width || !height) return;
    c.setTransform(across / width, 0, 0, down / height, 0, 0);
    const kx = width / 320, ky = height / 200;
    for (const { name, attributes: a } of layer.shapes) {
      const style = markStyle(name, a.class);
      // The mark's points in frame units, and whether they close.
      let points = [], closed = false;
      c.beginPath();
      if (name === 'rect') {
        c.rect(a.x * kx, a.y * ky, a.width * kx, a.height * ky);
      } else if (name === 'path') {
        for (const [x, y] of a.cells) c.rect(x * kx, y * ky, kx, ky);
      } else {
        points = name === 'line' ? [[a.x1, a.y1], [a.x2, a.y2]].map((p) => p.map(Number))
          : String(a.points).split(' ').map((p) => p.split(',').map(Number));
        closed = name === 'polygon';
        points.forEach(([x, y], i) => (i ? c.lineTo(x * kx, y * ky) : c.moveTo(x * kx, y * ky)));
        if (closed) c.closePath();
      }
      c.globalAlpha = style.opacity;
      if (style.fill !== 'none') {
        c.fillStyle = style.fill;
        c.fill();
      }
      if (style.stroke !== 'none' && style.width > 0) {
        c.strokeStyle = style.stroke;
        c.lineWidth = style.width;
        c.setLineDash(style.dashes);
        c.stroke();
      }
      if (a['marker-end'] && points.length > 1) {
        // Turned along the last stretch in the frame's units, then scaled with the frame.
        const [x0, y0] = points.at(-2), [x1, y1] = points.at(-1);
        const heading = Math.atan2(y1 - y0, x1 - x0), cos = Math.cos(heading), sin = Math.sin(heading);
        c.beginPath();
        arrowHead.forEach(([u, v], i) => {
          const du = (u - 9) / 2, dv = (v - 5) / 2;
          const x = (x1 + du * cos - dv * sin) * kx, y = (y1 + du * sin + dv * cos) * ky;
          if (i) c.lineTo(x, y);
          else c.moveTo(x, y);
        });
        c.closePath();
        c.fillStyle = markStyle('path', 'arrow-head').fill;
        c.fill();
      }
    }
    c.globalAlpha = 1;
    c.setLineDash([]);
    // Each label centred on its place, then moved inside the picture and off the labels before
    // it as keepInside does, on whole pixels of the screen.
    c.setTransform(1, 0, 0, 1, 0, 0);
    const rx = across / width, ry = down / height;
    const pictures = layer.labels.map(({ kind, text }) => labelSprite(kind, text, ratio));
    const places = layer.labels.map(({ x, y, dx, dy }, i) => {
      const { w, h } = pictures[i];
      return { left: x * kx + dx - w / 2, top: y * ky + dy - h / 2, w, h };
    });
    keepApart(places, width, height);
    places.forEach(({ left, top }, i) => c.drawImage(pictures[i].canvas, Math.round(left * rx), Math.round(top * ry)));
  }

  // A label's box moved back inside the picture (to its left or top edge if it is larger).
  function moveInside(box, width, height) {
    box.left = box.left < 0 ? 0 : box.left + box.w > width ? Math.max(0, width - box.w) : box.left;
    box.top = box.top < 0 ? 0 : box.top + box.h > height ? Math.max(0, height - box.h) : box.top;
  }
  // Labels placed in turn, each kept inside the picture and moved off the ones placed before it
  // that it would cover: just below the one it meets, or just above where below would leave the
  // picture (where the picture has no room left, it may still cover one).
  function keepApart(boxes, width, height) {
    const placed = [];
    const meets = (p, q) => p.left < q.left + q.w && q.left < p.left + p.w && p.top < q.top + q.h && q.top < p.top + p.h;
    for (const box of boxes) {
      moveInside(box, width, height);
      for (let tries = 0; tries < placed.length; tries++) {
        const met = placed.find((q) => meets(box, q));
        if (!met) break;
        box.top = met.top + met.h + box.h <= height ? met.top + met.h : met.top - box.h;
        moveInside(box, width, height);
      }
      placed.push(box);
    }
  }

  // A label's picture, its box and its text, made once for each text and kind at the screen's
  // scale, and so shared by the three pictures (the texts of a turning cube's numbers come and
  // go: the oldest are dropped).
  const sprites = new Map();
  const measuring = new OffscreenCanvas(1, 1).getContext('2d');
  const fontHeights = new Map(); // a font -> its ascent and descent, whatever the text
  function labelSprite(kind, text, scale) {
    const key = `${kind}\n${scale}\n${typeof text === 'string' ? text : text.join('\t')}`;
    let sprite = sprites.get(key);
    if (sprite) return sprite;
    const style = labelStyle(kind);
    const parts = typeof text === 'string' ? [[text, style]] : [[text[0], style.bold], [text[1], style]];
    const widths = parts.map(([t, s]) => {
      measuring.font = s.font;
      return measuring.measureText(t).width;
    });
    if (!fontHeights.has(style.font)) {
      measuring.font = style.font;
      const metrics = measuring.measureText('0');
      fontHeights.set(style.font, [metrics.fontBoundingBoxAscent, metrics.fontBoundingBoxDescent]);
    }
    const [ascent, descent] = fontHeights.get(style.font);
    const w = widths.reduce((a, b) => a + b) + style.padding[0] + style.padding[1], h = style.lineHeight;
    const canvas = new OffscreenCanvas(Math.ceil(w * scale), Math.ceil(h * scale));
    const c = canvas.getContext('2d');
    c.setTransform(scale, 0, 0, scale, 0, 0);
    c.fillStyle = style.background;
    c.beginPath();
    c.roundRect(0, 0, w, h, style.radius);
    c.fill();
    let at = style.padding[0];
    const baseline = (h - ascent - descent) / 2 + ascent;
    parts.forEach(([t, s], i) => {
      c.font = s.font;
      c.fillStyle = s.colour;
      c.fillText(t, at, baseline);
      at += widths[i];
    });
    sprite = { canvas, w, h };
    if (sprites.size >= 400) sprites.delete(sprites.keys().next().value);
    sprites.set(key, sprite);
    return sprite;
  }

  // The marks and labels are drawn again for every frame into the nodes the last frame left,
  // each changed only where it differs: at the display's rate, making and dropping hundreds of
  // nodes a frame would cost the browser more than drawing them.
  const cursors = new Map(); // parent -> how many of its children this drawing has used
  function reused(parent, make, tag) {
    const i = cursors.get(parent) ?? 0;
    cursors.set(parent, i + 1);
    const there = parent.children[i];
    if (there && there.tagName === tag) return there;
    const node = make();
    parent.insertBefore(node, there ?? null);
    return node;
  }
  // Drops what the last drawing left beyond what this one used; when the labels' texts
  // followed, moves each label that would stand out of its picture back inside it, and off the
  // labels before it. Drawn on the layers, the marks and labels are drawn there now, on the
  // pictures in sight (and a layer left with nothing is cleared once).
  function endDrawing() {
    for (const [parent, used] of cursors) while (parent.children.length > used) parent.lastElementChild.remove();
    cursors.clear();
    for (const program of programs) {
      const layer = figures[program].layer;
      layer.texts.length = layer.shapes.length || layer.labels.length ? layer.labels.length : 0;
      if (drawnNow(program)) drawLayerOf(program);
    }
    if (textsDue && !onLayer) for (const program of programs) keepInside(figures[program].labels);
  }
  function keepInside(labels) {
    const box = labels.getBoundingClientRect();
    const nodes = Array.from(labels.children);
    // Where each would stand unmoved, in the picture's own pixels.
    const unmoved = nodes.map((node) => {
      const [sx, sy] = (node.style.translate || '0px 0px').split(' ').map((v) => parseFloat(v) || 0);
      const r = node.getBoundingClientRect();
      return { left: r.left - sx - box.left, top: r.top - sy - box.top, w: r.width, h: r.height };
    });
    const places = unmoved.map((p) => ({ ...p }));
    keepApart(places, box.width, box.height);
    nodes.forEach((node, i) => {
      const x = places[i].left - unmoved[i].left, y = places[i].top - unmoved[i].top;
      set(node.style, 'translate', x || y ? `${x}px ${y}px` : '');
    });
  }

  function startDrawing(parent) {
    cursors.set(parent, 0);
    const layer = layered.get(parent);
    if (layer) layer[parent.matches('.marks') ? 'shapes' : 'labels'] = [];
  }
  const setAttribute = (node, k, v) => {
    if (node.getAttribute(k) !== v) node.setAttribute(k, v);
  };

  const svgNS = 'http://www.w3.org/2000/svg';
  function shape(parent, name, attributes) {
    if (onLayer) {
      layered.get(parent).shapes.push({ name, attributes });
      return null;
    }
    const node = reused(parent, () => document.createElementNS(svgNS, name), name);
    for (const [k, v] of Object.entries(attributes)) setAttribute(node, k, String(v));
    return node;
  }

  // A label at a frame position, moved off it by (dx, dy) CSS pixels: its text, or the bold
  // part and the rest of it.
  function label(parent, x, y, text, kind, dx = 0, dy = 0) {
    // A label's number that changes at every frame follows a few times a second while the cube
    // turns fast, as the numbers elsewhere do.
    if (onLayer) {
      const layer = layered.get(parent), i = layer.labels.length;
      if (textsDue || layer.texts[i] === undefined) layer.texts[i] = text;
      layer.labels.push({ x, y, dx, dy, kind, text: layer.texts[i] });
      return { dataset: {} };
    }
    const node = reused(parent, () => document.createElement('span'), 'SPAN');
    set(node, 'className', `label ${kind}`);
    const whole = typeof text === 'string' ? text : text.join('');
    if (node.textContent !== whole && (textsDue || !node.firstChild)) {
      if (typeof text === 'string') {
        node.textContent = text;
      } else {
        const bold = document.createElement('b');
        bold.textContent = text[0];
        node.replaceChildren(bold, text[1]);
      }
    }
    // Placed by a transform alone, in the picture's own units, so that moving a label at every
    // frame asks the browser for no new layout.
    // (The text last set is kept on the node: the browser gives the style back rewritten.)
    const place = `translate(calc(${(x / 320) * 100}cqw - 50% + ${dx}px), calc(${(y / 200) * 100}cqh - 50% + ${dy}px))`;
    if (node.placed !== place) node.style.transform = node.placed = place;
    return node;
  }

  const point = (p) => `(${p[0]}, ${p[1]})`;
  const centreOf = (points) => [
    points.reduce((s, p) => s + p[0], 0) / points.length + 0.5,
    points.reduce((s, p) => s + p[1], 0) / points.length + 0.5,
  ];
  const faceCorners = (f) => numbers.faces[f].corners.map((v) => numbers.vertices[v].screen);
  const outline = (corners) => corners.map((p) => `${p[0] + 0.5},${p[1] + 0.5}`).join(' ');
  const signed = (n) => (n > 0 ? `+${n}` : n < 0 ? `\u2212${-n}` : '0');

  function drawVertices(program) {
    const { marks, labels } = figures[program];
    const screens = numbers.vertices.map((v) => v.screen);
    const [cx, cy] = centreOf(screens);
    screens.forEach((p, n) => {
      shape(marks, 'rect', { x: p[0], y: p[1], width: 1, height: 1, class: 'vertex' });
      const dx = p[0] + 0.5 - cx, dy = p[1] + 0.5 - cy, d = Math.hypot(dx, dy) || 1;
      const node = label(labels, p[0] + 0.5, p[1] + 0.5, [String(n), ` ${point(p)}`], 'vertex', (dx / d) * 30, (dy / d) * 16);
      set(node.dataset, 'vertex', String(n));
    });
  }

  function drawEdges() {
    const { marks, labels } = figures.wirecube;
    numbers.edges.forEach((edge, l) => {
      const a = numbers.vertices[edge.from].screen, b = numbers.vertices[edge.to].screen;
      shape(marks, 'line', {
        x1: a[0] + 0.5, y1: a[1] + 0.5, x2: b[0] + 0.5, y2: b[1] + 0.5, class: 'edge', 'marker-end': 'url(#arrow-wirecube)',
      });
      label(labels, (a[0] + b[0]) / 2 + 0.5, (a[1] + b[1]) / 2 + 0.5, String(l), 'edge').dataset.edge = String(l);
    });
  }

  function drawSpans(program) {
    const face = numbers.faces[view.face];
    if (program === 'cullcube' && !face.kept) return; // cullcube does not fill it at this angle
    const { marks, labels } = figures[program];
    // Each end a one-pixel square, all of a kind in one path (on a layer, the squares' places).
    const squares = (x) => (onLayer ? { cells: face.spans.map((span, i) => [span[x], face.top + i]) }
      : { d: face.spans.map((span, i) => `M${span[x]} ${face.top + i}h1v1h-1z`).join('') });
    shape(marks, 'path', { ...squares(0), class: 'span-left' });
    shape(marks, 'path', { ...squares(1), class: 'span-right' });
    for (const p of faceCorners(view.face)) shape(marks, 'rect', { x: p[0], y: p[1], width: 1, height: 1, class: 'corner' });
    const corners = faceCorners(view.face);
    const left = Math.min(...corners.map((p) => p[0]));
    label(labels, left, face.top + 0.5, `top ${face.top}`, 'row', -34, 0);
    label(labels, left, face.bottom + 0.5, `bottom ${face.bottom}: not filled`, 'row', -64, 0);
  }

  // Which later faces fill pixels that this face had filled, in facecube's order.
  const paintedOverBy = (f) => numbers.fill.map((g, k) => (k > f && g.took[f] > 0 ? k : -1)).filter((k) => k >= 0);

  // Where a face shows in a program's frame: the middle of the pixels of its grey, or where that
  // middle is not one of them (a face showing as a frame around a later face), the middle of its
  // largest band of rows in which it shows as one stretch; the middle of its corners where none
  // shows.
  // All six faces' middles from one pass over the frame, kept for the frame (the program, angle,
  // step and pixels say which): a turning cube comes back to each angle's.
  const middles = new Map(); // those four -> each face's place, worked out when first asked
  function whereShown(program, f) {
    const key = `${program} ${view.angle} ${view.step} ${view.pixels}`;
    const indices = frames[program], grey = firstGrey[program] + f;
    let kept = middles.get(key);
    if (!kept) {
      const totals = new Float64Array(3 * faceCount);
      const first = firstGrey[program];
      // Four pixels at a time, those of the background (index 0, no face's grey) passed by.
      const words = new Uint32Array(indices.buffer, indices.byteOffset, indices.length >> 2);
      for (let y = 0, w = 0; y < 200; y++) {
        for (let x = 0; x < 320; x += 4, w++) {
          if (words[w] === 0) continue;
          for (let i = 4 * w, end = i + 4, xi = x; i < end; i++, xi++) {
            const face = (indices[i] - first) >>> 0;
            if (face >= faceCount) continue;
            totals[3 * face]++;
            totals[3 * face + 1] += xi;
            totals[3 * face + 2] += y;
          }
        }
      }
      kept = { totals, places: [] };
      if (middles.size >= 4 * turn) middles.clear(); // two programs' turn, and frames stepped through
      middles.set(key, kept);
    }
    if (!kept.places[f]) {
      const [n, sx, sy] = kept.totals.subarray(3 * f, 3 * f + 3);
      if (!n) return centreOf(faceCorners(f));
      const x = Math.floor(sx / n), y = Math.floor(sy / n);
      const middle = [sx / n + 0.5, sy / n + 0.5];
      kept.places[f] = indices[y * 320 + x] === grey ? middle : bandMiddle(indices, grey) ?? middle;
    }
    return kept.places[f];
  }

  // The middle of the largest band of rows in which the grey shows as one stretch, if any.
  function bandMiddle(indices, grey) {
    let best = null, band = null;
    for (let y = 0; y <= 200; y++) {
      let n = 0, sx = 0, stretches = 0;
      for (let x = 0, i = y * 320, was = false; y < 200 && x < 320; x++, i++) {
        const is = indices[i] === grey;
        if (is) {
          n++;
          sx += x;
          if (!was) stretches++;
        }
        was = is;
      }
      if (stretches === 1) {
        band ??= { n: 0, sx: 0, sy: 0 };
        band.n += n;
        band.sx += sx;
        band.sy += n * y;
      } else if (band) {
        if (!best || band.n > best.n) best = band;
        band = null;
      }
    }
    return best && [best.sx / best.n + 0.5, best.sy / best.n + 0.5];
  }

  // The notes under a picture, made again only when they change.
  function note(program, parts) {
    const notes = figures[program].notes;
    notes.drawn = true; // (a property, not an attribute: the page's style never changes for it)
    const key = JSON.stringify(parts);
    if (notes.key === key || (!textsDue && notes.firstChild)) return;
    notes.key = key;
    notes.replaceChildren();
    for (const [text, kind, face] of parts) {
      const span = document.createElement('span');
      span.className = kind;
      span.textContent = text;
      if (face !== undefined) span.dataset.face = String(face);
      notes.append(span, ' ');
    }
  }

  // Each face numbered where it shows; marked, the faces turned towards you that a face turned
  // away, filled later, painted over: what makes facecube look inside out.
  function drawOrder() {
    const { marks, labels } = figures.facecube;
    const kept = numbers.faces.map((face) => face.kept);
    const wrong = [], hidden = [];
    for (let f = 0; f < faceCount; f++) {
      const under = paintedOverBy(f).filter((g) => kept[f] && !kept[g]);
      if (under.length) {
        shape(marks, 'polygon', { points: outline(faceCorners(f)), class: 'face painted-over' });
        wrong.push(`${f} under ${under.join(' and ')}`);
      }
      const kind = under.length ? 'face painted-over' : kept[f] ? 'face' : 'face back';
      const text = under.length ? `${f}: under ${under.join(', ')}` : kept[f] ? `${f}` : `${f}: turned away`;
      if (numbers.fill[f].showing[0] === 0) {
        hidden.push([`${text}, hidden entirely;`, kind.replace('face ', ''), f]);
        continue;
      }
      const [x, y] = whereShown('facecube', f);
      label(labels, x, y, text, kind).dataset.face = String(f);
    }
    note('facecube', [['Filled 0 to 5 in turn.', 'note'], ...hidden,
      [wrong.length ? `Turned towards you but painted over by a face turned away: ${wrong.join('; ')}.`
        : 'No face turned towards you is painted over by one turned away at this angle.', 'note painted-over']]);
  }

  // The faces kept, with their first three corners' winding, clockwise; the ones skipped are
  // outlined, and said beneath, since nothing of them shows.
  function drawFacing() {
    const { marks, labels } = figures.cullcube;
    const skipped = [];
    for (let f = 0; f < faceCount; f++) {
      const face = numbers.faces[f];
      const corners = faceCorners(f);
      if (face.kept) {
        shape(marks, 'polyline', { points: outline(corners.slice(0, 3)), class: 'winding', 'marker-end': 'url(#arrow-cullcube)' });
        const [x, y] = whereShown('cullcube', f);
        label(labels, x, y, `${f}: ${signed(face.normal)} kept`, 'face kept').dataset.face = String(f);
      } else {
        shape(marks, 'polygon', { points: outline(corners), class: 'face skipped' });
        skipped.push([`${f}: ${signed(face.normal)} skipped`, 'skipped', f]);
      }
    }
    note('cullcube', [['Turned away (dashed), not filled:', 'note'], ...skipped]);
  }

  function drawLensBox(program) {
    const x = view.lens.x - (lensColumns >> 1), y = view.lens.y - (lensRows >> 1);
    shape(figures[program].marks, 'rect', { x, y, width: lensColumns, height: lensRows, class: 'lens-box' });
  }

  function arrowMarker(svg, program) {
    const defs = shape(svg, 'defs', {});
    const marker = shape(defs, 'marker', {
      id: `arrow-${program}`, viewBox: '0 0 10 10', refX: 9, refY: 5, markerWidth: 5, markerHeight: 5, orient: 'auto-start-reverse',
      markerUnits: 'userSpaceOnUse',
    });
    shape(marker, 'path', { d: 'M0,1 L10,5 L0,9 z', class: 'arrow-head' });
  }

  function drawOverlays() {
    onLayer = view.playing;
    for (const program of programs) {
      const { marks, labels, notes } = figures[program];
      startDrawing(marks);
      startDrawing(labels);
      notes.drawn = false;
      if (program !== 'facecube' && !onLayer) arrowMarker(marks, program);
    }
    for (const box of overlayBoxes) set(box, 'checked', view.overlays.has(box.value));
    set(faceChoice, 'value', String(view.face));
    set(speedChoice, 'value', view.speed);
    set(magnifier, 'hidden', !view.overlays.has('magnifier'));
    for (const program of programs) set(figures[program].lens, 'hidden', magnifier.hidden);
    if (numbers) {
      if (view.overlays.has('vertices')) programs.forEach(drawVertices);
      if (view.overlays.has('edges')) drawEdges();
      // Stepping through a face, its spans follow the step.
      if (view.step !== null && view.step < faceCount) view.face = view.step;
      if (view.overlays.has('spans')) ['facecube', 'cullcube'].forEach(drawSpans);
      if (view.overlays.has('order')) drawOrder();
      if (view.overlays.has('facing')) drawFacing();
      if (view.overlays.has('magnifier')) {
        programs.forEach(drawLensBox);
        programs.filter(drawnNow).forEach(drawLens);
      }
    }
    for (const program of programs) {
      const notes = figures[program].notes;
      if (!notes.drawn && notes.firstChild) {
        notes.replaceChildren();
        notes.key = undefined;
      }
    }
    if (readable()) drawPanel();
    else if (!panel.dataset.waiting) {
      panel.replaceChildren(paragraph(`The tables are brought up to date when the play stops, or runs at ${readableSpeed} frames a second or slower.`));
      panel.dataset.waiting = '1';
    }
  }

  // --- the magnifier ----------------------------------------------------------------------

  const lensPixels = new ImageData(lensColumns, lensRows);
  const lensSmall = new OffscreenCanvas(lensColumns, lensRows).getContext('2d');
  let grid = null;
  // The lines between the cells, and the border, in the magnifier's grey; clear elsewhere.
  function lensGrid(width, height, side) {
    if (grid) return grid;
    grid = new OffscreenCanvas(width, height);
    const c = grid.getContext('2d');
    c.fillStyle = '#333';
    for (let x = 0; x < width; x += side) c.fillRect(x, 0, 1, height);
    for (let y = 0; y < height; y += side) c.fillRect(0, y, width, 1);
    return grid;
  }
  const lensesShown = new Map(); // a lens -> what it shows
  function drawLens(program) {
    const canvas = figures[program].lens;
    const side = lensCell;
    const width = lensColumns * side + 1, height = lensRows * side + 1;
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
      lensesShown.delete(canvas);
    }
    const c = (canvas.context ??= canvas.getContext('2d'));
    const x0 = view.lens.x - (lensColumns >> 1), y0 = view.lens.y - (lensRows >> 1);
    const indices = frames[program];
    const inside = (x, y) => x >= x0 && x < x0 + lensColumns && y >= y0 && y < y0 + lensRows;
    const cell = (x, y) => [(x - x0) * side + 1, (y - y0) * side + 1, side - 1];
    // The rings and dots, listed first: the view is drawn again only when it changes.
    const marks = [];
    const ring = (x, y, colour) => {
      if (inside(x, y)) marks.push(['ring', x, y, colour]);
    };
    const dot = (x, y, colour) => {
      if (inside(x, y)) marks.push(['dot', x, y, colour]);
    };
    if (program === 'wirecube') {
      for (const edge of numbers.edges) {
        edge.pixels.forEach((p, i) => {
          const q = edge.pixels[i - 1];
          if (q && p[0] !== q[0] && p[1] !== q[1]) dot(p[0], p[1], '#ff5');
        });
      }
      for (const edge of numbers.edges) {
        const a = numbers.vertices[edge.from].screen, b = numbers.vertices[edge.to].screen;
        ring(b[0], b[1], '#f55');
        ring(a[0], a[1], '#5f5');
      }
    } else {
      const face = numbers.faces[view.face];
      if (program === 'facecube' || face.kept) {
        face.spans.forEach(([left, right], i) => {
          ring(left, face.top + i, '#5f5');
          ring(right, face.top + i, '#f55');
        });
      }
    }
    // Stepping, the pixel last written, or the row in hand's two ends.
    const step = steps && view.step !== null ? steps.programs[programs.indexOf(program)][view.step] : null;
    if (step && view.pixels > 0) {
      if (step.walk) {
        const [x, y] = step.walk[Math.min(view.pixels, step.walk.length) - 1];
        ring(x, y, '#f5f');
      } else {
        const row = step.rows.findLast((r) => r[3] < view.pixels);
        if (row) {
          ring(row[1], row[0], '#f5f');
          ring(row[2], row[0], '#f5f');
        }
      }
    }
    const shown = [];
    for (let y = y0; y < y0 + lensRows; y++) {
      for (let x = x0; x < x0 + lensColumns; x++) shown.push(x >= 0 && x < 320 && y >= 0 && y < 200 ? indices[y * 320 + x] : -1);
    }
    const key = `${x0},${y0} ${shown.join(',')} ${marks.join(';')}`;
    if (lensesShown.get(canvas) === key) return;
    lensesShown.set(canvas, key);
    // The pixels in a small picture, one pixel a cell, enlarged without smoothing, and the grid's
    // lines laid over it: two pictures drawn where there would be a rectangle a cell.
    const pixels = lensPixels.data;
    shown.forEach((index, n) => {
      const [r, g, b] = index >= 0 ? painter.palette.subarray(3 * index, 3 * index + 3) : [0x11, 0x11, 0x11];
      pixels.set([r, g, b, 255], 4 * n);
    });
    lensSmall.putImageData(lensPixels, 0, 0);
    c.imageSmoothingEnabled = false;
    c.drawImage(lensSmall.canvas, 1, 1, lensColumns * side, lensRows * side);
    c.drawImage(lensGrid(width, height, side), 0, 0);
    for (const [kind, x, y, colour] of marks) {
      const [px, py, s] = cell(x, y);
      if (kind === 'ring') {
        c.strokeStyle = colour;
        c.lineWidth = 2;
        c.strokeRect(px + 1, py + 1, s - 2, s - 2);
      } else {
        c.fillStyle = colour;
        c.fillRect(px + s / 3, py + s / 3, s / 3, s / 3);
      }
    }
    // The pixel the magnifier is at.
    const [px, py, s] = cell(view.lens.x, view.lens.y);
    c.strokeStyle = '#fff';
    c.lineWidth = 1;
    c.strokeRect(px - 1.5, py - 1.5, s + 3, s + 3);
  }

  // --- beside the pictures ----------------------------------------------------------------

  function table(id, caption, header, rows) {
    const t = document.createElement('table');
    t.id = id;
    const cap = document.createElement('caption');
    cap.textContent = caption;
    const head = document.createElement('tr');
    for (const h of header) {
      const th = document.createElement('th');
      th.textContent = h;
      head.append(th);
    }
    t.append(cap, head);
    for (const row of rows) {
      const tr = document.createElement('tr');
      for (const value of row) {
        const td = document.createElement('td');
        td.textContent = String(value);
        tr.append(td);
      }
      t.append(tr);
    }
    return t;
  }

  function section(title, ...content) {
    const s = document.createElement('section');
    const h = document.createElement('h2');
    h.textContent = title;
    s.append(h, ...content);
    return s;
  }

  function paragraph(text) {
    const p = document.createElement('p');
    p.textContent = text;
    return p;
  }

  function showLensAt() {
    const at = view.lens.y * 320 + view.lens.x;
    el('lens-at').textContent = `(${view.lens.x}, ${view.lens.y}), byte ${view.lens.y}·320 + ${view.lens.x} = ${at} of the frame` +
      (frames.wirecube ? `: palette index ${programs.map((p) => `${frames[p][at]} in ${p}`).join(', ')}` : '');
  }

  function drawPanel() {
    panel.replaceChildren();
    delete panel.dataset.waiting;
    showLensAt();
    if (!numbers) return;
    const a = view.angle;
    if (view.overlays.has('numbers')) {
      panel.append(section(`The object matrix at ${a}°`,
        paragraph(`Scale by 20, rotate by ${a}° about y, x and z, translate by 100 along negative z; ` +
          `sin ${a}° = ${numbers.sin}, cos ${a}° = ${numbers.cos} from the tables.`),
        table('matrix', 'Rows 0 to 3; a point (x, y, z, 1) is multiplied on the left, the translation is row 3',
          ['', 'column 0', 'column 1', 'column 2', 'column 3'],
          numbers.matrix.map((row, i) => [`row ${i}`, ...row])),
        table('coordinates', 'Each vertex in model, world and screen coordinates (screen: truncated, never rounded)',
          ['vertex', 'model x, y, z', 'world x', 'world y', 'world z', 'screen x', 'screen y'],
          numbers.vertices.map((v, n) => [n, v.local.join(', '), ...v.world, ...v.screen]))));
    }
    if (view.overlays.has('edges')) {
      panel.append(section('wirecube\'s edges, in the order drawn',
        table('edges', 'Each edge from its first vertex to its second: the line walk takes one pixel per step along its longer axis',
          ['edge', 'from', 'to', 'walked along', 'pixels', 'last pixel'],
          numbers.edges.map((e, l) => {
            const end = numbers.vertices[e.to].screen, last = e.pixels.at(-1);
            const reached = last[0] === end[0] && last[1] === end[1];
            return [l, `${e.from} ${point(numbers.vertices[e.from].screen)}`, `${e.to} ${point(end)}`, e.axis,
              e.pixels.length, reached ? `${point(last)}: the end point` : `${point(last)}: short of the end point`];
          }))));
    }
    if (view.overlays.has('spans')) {
      const f = view.face, face = numbers.faces[f];
      const rows = face.spans.map(([left, right], i) => [face.top + i, left, right, right - left]);
      rows.push([face.bottom, '\u2013', '\u2013', '0: the bottom row is not filled']);
      panel.append(section(`The spans of face ${f}`,
        paragraph(`Corners ${face.corners.join(', ')} at ${faceCorners(f).map(point).join(', ')}. ` +
          'Each row is filled from its left end up to, not including, its right end.' +
          (face.kept ? '' : ` cullcube skips this face at ${a}°: it shows on facecube only.`)),
        table('spans', `Face ${f}, rows ${face.top} to ${face.bottom}`,
          ['row', 'left end (filled)', 'right end (not filled)', 'pixels'], rows)));
    }
    if (view.overlays.has('order')) {
      const kept = numbers.faces.map((face) => face.kept);
      panel.append(section('facecube\'s fill order',
        paragraph('Faces 0 to 5 in turn, each over whatever it overlaps, with nothing to tell which is nearer: ' +
          'a face turned away that comes later covers one turned towards you.'),
        table('order', `At ${a}°`,
          ['face', 'grey', 'turned', 'pixels filled', 'of them over a face turned towards you', 'painted over by', 'showing at the end'],
          numbers.fill.map((fill, f) => [f, firstGrey.facecube + f, kept[f] ? 'towards you' : 'away',
            fill.filled, fill.took.reduce((s, n, g) => s + (kept[g] ? n : 0), 0),
            paintedOverBy(f).join(', ') || 'none', fill.showing[0]]))));
    }
    if (view.overlays.has('facing')) {
      panel.append(section('cullcube\'s facing test',
        paragraph('From each face\'s first three corners a, b, c: (a.y \u2212 c.y)\u00b7(b.x \u2212 a.x) \u2212 ' +
          '(a.x \u2212 c.x)\u00b7(b.y \u2212 a.y), in 16-bit integers; negative when a, b, c run clockwise on the ' +
          'screen, which is how a face turned towards you shows them.'),
        table('facing', `At ${a}°`,
          ['face', 'a', 'b', 'c', 'value', 'sign', 'cullcube', 'pixels showing'],
          numbers.faces.map((face, f) => {
            const [pa, pb, pc] = faceCorners(f);
            return [f, point(pa), point(pb), point(pc), face.normal,
              face.normal < 0 ? 'negative' : face.normal > 0 ? 'positive' : 'zero',
              face.kept ? `fills it, grey ${firstGrey.cullcube + f}` : 'skips it', numbers.fill[f].showing[1]];
          }))));
    }
  }

  // --- start ------------------------------------------------------------------------------

  function say(text, kind) {
    message.textContent = text;
    message.className = kind || '';
  }

  readAddress();
  drawOverlays();
  endDrawing();
  say(problems.length ? problems.join('; ') : 'Loading the programs\u2026', problems.length ? 'error' : '');
  cubesFrames.load().then((p) => {
    painter = p;
    firstGrey = p.greys;
    addressHeld = problems.length > 0;
    if (!problems.length) say('');
    if (view.playing) play();
    else paint();
  }, (error) => say(`The programs could not be loaded: ${error.message}`, 'error'));
})();
