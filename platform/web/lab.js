// The lab: the three programs' frames at one angle, played, paused and stepped, with overlays of
// what their code computed at that angle. Every picture and every number comes from the
// programs' own code (lab-frames.js, lab-core.js); this page only shows them.
//
// Tests and tools may rely on <html data-angle="A" data-state="playing|paused">, set once the
// view for angle A is painted, and on the canvases #wirecube, #facecube and #cullcube, whose
// 320x200 backing stores hold exactly those programs' frames at A.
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
  const addressEveryMs = 500;  // while playing, the address follows at most this often
  // The solid programs fill face f in their first grey plus f.
  const firstGrey = { facecube: 20, cullcube: 21 };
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
      canvas: el(program),
      screen: figure.querySelector('.screen'),
      marks: figure.querySelector('.marks'),
      labels: figure.querySelector('.labels'),
      notes: figure.querySelector('.notes'),
      lens: magnifier.querySelector(`canvas[data-program=${program}]`),
    };
  }

  const view = {
    angle: 0,
    playing: true,
    speed: defaultSpeed,
    overlays: new Set(),
    face: 1,
    lens: { x: 160, y: 100 },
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

  // The view the address asks for; a value it cannot take is named in the message and the
  // setting keeps its default.
  function readAddress() {
    const query = new URLSearchParams(location.search);
    const take = (name, parse, what) => {
      if (!query.has(name)) return;
      const value = query.get(name);
      if (parse(value) === false) problems.push(`${name}=${value}: ${what}`);
    };
    take('angle', (v) => {
      const n = wholeNumber(v, 0, turn - 1);
      if (n === null) return false;
      view.angle = n;
    }, 'the angle is a whole number of degrees from 0 to 359');
    take('paused', (v) => {
      if (v !== '0' && v !== '1') return false;
      view.playing = v === '0';
    }, 'paused is 1 or 0');
    take('speed', (v) => {
      if (!speeds.includes(v)) return false;
      view.speed = v;
    }, `the speed is one of ${speeds.join(', ')}`);
    take('overlay', (v) => {
      const names = v === '' ? [] : v.split(',');
      if (!names.every((n) => overlayNames.includes(n))) return false;
      view.overlays = new Set(names);
    }, `overlays are a list of ${overlayNames.join(', ')}`);
    take('face', (v) => {
      const n = wholeNumber(v, 0, faceCount - 1);
      if (n === null) return false;
      view.face = n;
    }, 'the face is a whole number from 0 to 5');
    take('lens', (v) => {
      const m = /^([0-9]{1,3}),([0-9]{1,3})$/.exec(v);
      if (!m || Number(m[1]) > 319 || Number(m[2]) > 199) return false;
      view.lens = { x: Number(m[1]), y: Number(m[2]) };
    }, 'the magnifier is at x,y, x from 0 to 319 and y from 0 to 199');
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
    return '?' + query.toString().replace(/%2C/g, ',');
  }

  let addressWritten = 0;
  let addressTimer = 0;
  // Browsers refuse a page that rewrites its address dozens of times a second: changes that
  // come that often (the frames while playing, the magnifier following the mouse) are followed
  // twice a second, the last of them always; any other at once.
  function followAddress(frequent) {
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

  function paint() {
    for (const program of programs) frames[program] = painter.paint(figures[program].canvas, program, view.angle);
    numbers = view.overlays.size ? painter.overlay(view.angle) : null;
    drawOverlays();
    slider.value = String(view.angle);
    angleShown.textContent = `${view.angle}°`;
    playButton.textContent = view.playing ? 'Pause' : 'Play';
    playButton.setAttribute('aria-pressed', String(!view.playing));
    root.dataset.angle = String(view.angle);
    root.dataset.state = view.playing ? 'playing' : 'paused';
    followAddress(view.playing);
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
    startClock();
    cancelAnimationFrame(animation);
    animation = requestAnimationFrame(tick);
    paint();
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

  // --- controls ---------------------------------------------------------------------------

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
    } else if (event.key === 'ArrowLeft' || event.key === 'ArrowRight') {
      event.preventDefault();
      turnTo(view.angle + (event.key === 'ArrowLeft' ? -1 : 1));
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
        figures[program].marks.querySelector('.lens-box')?.remove();
        drawLensBox(program);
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
      if (event.pointerType !== 'mouse' && view.overlays.has('magnifier')) moveLens(framePixel(screen, event));
      else toggle();
    });
    screen.addEventListener('pointercancel', () => (press = null));
  }

  // --- overlays ---------------------------------------------------------------------------

  const svgNS = 'http://www.w3.org/2000/svg';
  function shape(parent, name, attributes) {
    const node = document.createElementNS(svgNS, name);
    for (const [k, v] of Object.entries(attributes)) node.setAttribute(k, String(v));
    parent.append(node);
    return node;
  }

  // A label at a frame position, moved off it by (dx, dy) CSS pixels.
  function label(parent, x, y, text, kind, dx = 0, dy = 0) {
    const node = document.createElement('span');
    node.className = `label ${kind}`;
    node.textContent = text;
    node.style.left = `${(x / 320) * 100}%`;
    node.style.top = `${(y / 200) * 100}%`;
    node.style.transform = `translate(calc(-50% + ${dx}px), calc(-50% + ${dy}px))`;
    parent.append(node);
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
      const node = label(labels, p[0] + 0.5, p[1] + 0.5, '', 'vertex', (dx / d) * 30, (dy / d) * 16);
      node.dataset.vertex = String(n);
      const number = document.createElement('b');
      number.textContent = String(n);
      node.append(number, ` ${point(p)}`);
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
    face.spans.forEach(([left, right], i) => {
      const y = face.top + i;
      shape(marks, 'rect', { x: left, y, width: 1, height: 1, class: 'span-left' });
      shape(marks, 'rect', { x: right, y, width: 1, height: 1, class: 'span-right' });
    });
    for (const p of faceCorners(view.face)) shape(marks, 'rect', { x: p[0], y: p[1], width: 1, height: 1, class: 'corner' });
    const corners = faceCorners(view.face);
    const left = Math.min(...corners.map((p) => p[0]));
    label(labels, left, face.top + 0.5, `top ${face.top}`, 'row', -34, 0);
    label(labels, left, face.bottom + 0.5, `bottom ${face.bottom}: not filled`, 'row', -64, 0);
  }

  // Which later faces fill pixels that this face had filled, in facecube's order.
  const paintedOverBy = (f) => numbers.fill.map((g, k) => (k > f && g.took[f] > 0 ? k : -1)).filter((k) => k >= 0);

  // Where a face shows in a program's frame: the middle of the pixels of its grey; the middle of
  // its corners where none shows.
  function whereShown(program, f) {
    const grey = firstGrey[program] + f, indices = frames[program];
    let n = 0, sx = 0, sy = 0;
    for (let i = 0; i < indices.length; i++) {
      if (indices[i] !== grey) continue;
      n++;
      sx += i % 320;
      sy += (i / 320) | 0;
    }
    return n ? [sx / n + 0.5, sy / n + 0.5] : centreOf(faceCorners(f));
  }

  function note(program, parts) {
    const notes = figures[program].notes;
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
    for (const program of programs) {
      const { marks, labels, notes } = figures[program];
      marks.replaceChildren();
      labels.replaceChildren();
      notes.replaceChildren();
      if (program !== 'facecube') arrowMarker(marks, program);
    }
    for (const box of overlayBoxes) box.checked = view.overlays.has(box.value);
    faceChoice.value = String(view.face);
    speedChoice.value = view.speed;
    magnifier.hidden = !view.overlays.has('magnifier');
    if (numbers) {
      if (view.overlays.has('vertices')) programs.forEach(drawVertices);
      if (view.overlays.has('edges')) drawEdges();
      if (view.overlays.has('spans')) ['facecube', 'cullcube'].forEach(drawSpans);
      if (view.overlays.has('order')) drawOrder();
      if (view.overlays.has('facing')) drawFacing();
      if (view.overlays.has('magnifier')) {
        programs.forEach(drawLensBox);
        programs.forEach(drawLens);
      }
    }
    drawPanel();
  }

  // --- the magnifier ----------------------------------------------------------------------

  function drawLens(program) {
    const canvas = figures[program].lens;
    const side = lensCell;
    const width = lensColumns * side + 1, height = lensRows * side + 1;
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
    const c = canvas.getContext('2d');
    const x0 = view.lens.x - (lensColumns >> 1), y0 = view.lens.y - (lensRows >> 1);
    const indices = frames[program];
    const rgb = (i) => `rgb(${painter.palette[3 * i]},${painter.palette[3 * i + 1]},${painter.palette[3 * i + 2]})`;
    c.fillStyle = '#333';
    c.fillRect(0, 0, width, height);
    const inside = (x, y) => x >= x0 && x < x0 + lensColumns && y >= y0 && y < y0 + lensRows;
    const cell = (x, y) => [(x - x0) * side + 1, (y - y0) * side + 1, side - 1];
    for (let y = y0; y < y0 + lensRows; y++) {
      for (let x = x0; x < x0 + lensColumns; x++) {
        const shown = x >= 0 && x < 320 && y >= 0 && y < 200;
        const [px, py, s] = cell(x, y);
        c.fillStyle = shown ? rgb(indices[y * 320 + x]) : '#111';
        c.fillRect(px, py, s, s);
      }
    }
    const ring = (x, y, colour) => {
      if (!inside(x, y)) return;
      const [px, py, s] = cell(x, y);
      c.strokeStyle = colour;
      c.lineWidth = 2;
      c.strokeRect(px + 1, py + 1, s - 2, s - 2);
    };
    const dot = (x, y, colour) => {
      if (!inside(x, y)) return;
      const [px, py, s] = cell(x, y);
      c.fillStyle = colour;
      c.fillRect(px + s / 3, py + s / 3, s / 3, s / 3);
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
  say(problems.length ? problems.join('; ') : 'Loading the programs\u2026', problems.length ? 'error' : '');
  cubesFrames.load().then((p) => {
    painter = p;
    if (!problems.length) say('');
    if (view.playing) play();
    else paint();
  }, (error) => say(`The programs could not be loaded: ${error.message}`, 'error'));
})();
