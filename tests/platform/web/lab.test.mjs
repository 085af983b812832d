// The lab (lab.html) in headless Chromium: its three canvases hold the golden frames at every
// angle, reached by address and by stepping both ways round; its overlays' numbers are those the
// walkthrough program works out; keys, clicks and touches; the address that reproduces the view;
// and, at the display's rate, one degree and one painting for every animation frame. Stepping
// through the drawing: the frame after each step and each write, held to the references'
// writes (tests/support/step_oracle), the last step to the golden frames, a pixel's history.
// Playing, the overlays drawn on layers over the pictures look as the nodes shown paused do.
import assert from 'node:assert/strict';
import { execFile } from 'node:child_process';
import { existsSync } from 'node:fs';
import { join } from 'node:path';
import { promisify } from 'node:util';
import { after, before, describe, test } from 'node:test';

import { goldenDigests, openPage, programs, publishedPalette, setUp, tearDown } from './support.mjs';

const turn = 360;
const everyOverlay = 'vertices,edges,magnifier,spans,order,facing,numbers';
let browser, site, palette, numbers;
const golden = Object.fromEntries(programs.map((p) => [p, goldenDigests(p)]));

// The walkthrough program's numbers at every angle, from the Linux build.
async function walkthroughNumbers() {
  const tool = join(process.env.CUBES_BUILD_DIR ?? '', 'frame_walkthrough');
  if (!existsSync(tool)) throw new Error(`${tool} is missing (make builds it)`);
  const { stdout } = await promisify(execFile)(tool, ['--numbers'], { maxBuffer: 64 << 20 });
  numbers = JSON.parse(stdout);
  if (numbers.length !== turn) throw new Error(`frame_walkthrough --numbers gave ${numbers.length} angles`);
}

before(async () => {
  palette = publishedPalette();
  ({ browser, site } = await setUp(walkthroughNumbers));
});

after(tearDown);

// In the page: each canvas read back into palette indices (support.mjs's window.__indexDigest),
// until they are one of the program's golden frames, and fingerprinted.
function installFrames(frames) {
  const wanted = Object.fromEntries(Object.entries(frames).map(([p, d]) => [p, new Set(d)]));
  async function frameOf(id) {
    const canvas = document.getElementById(id);
    const { width, height } = canvas;
    const pixels = new Uint32Array(canvas.getContext('2d').getImageData(0, 0, width, height).data.buffer);
    return { width, height, digest: await window.__indexDigest(pixels, wanted[id]) };
  }
  window.__frames = async () => Object.fromEntries(
    await Promise.all(['wirecube', 'facecube', 'cullcube'].map(async (id) => [id, await frameOf(id)])));
}

async function labPage(url, options = {}) {
  const tab = await openPage(browser, null, { palette, ...options });
  await tab.page.addInitScript(installFrames, golden);
  if (url) await tab.page.goto(url);
  return tab;
}

const shownAngle = (page, angle, state) => page.waitForFunction(([a, s]) => {
  const { dataset } = document.documentElement;
  return dataset.angle === String(a) && (!s || dataset.state === s);
}, [angle, state], { timeout: 10000 });

async function assertFrames(page, angle, what) {
  const frames = await page.evaluate(() => window.__frames());
  for (const program of programs) {
    const { width, height, digest } = frames[program];
    assert.deepEqual([width, height], [320, 200], `${program}'s backing store`);
    assert.equal(digest, golden[program][angle], `${program} at ${angle}° ${what}`);
  }
}

const wrap = (a) => ((a % turn) + turn) % turn;

describe('frames', { concurrency: true }, () => {
  // Four tabs share the turn between them.
  const tabs = 4;
  for (let t = 0; t < tabs; t++) {
    test(`by address: lab.html?angle=A&paused=1 for A = ${t}, ${t + tabs}, ... shows the golden frames`, async () => {
      const { page, errors, close } = await labPage(null);
      for (let angle = t; angle < turn; angle += tabs) {
        await page.goto(`${site.url}lab.html?angle=${angle}&paused=1`);
        await shownAngle(page, angle, 'paused');
        await assertFrames(page, angle, 'by address');
      }
      assert.deepEqual(errors, []);
      await close();
    });
  }

  // With every overlay on: they are drawn on layers of their own, never into the pictures.
  for (const [key, step] of [['ArrowRight', 1], ['ArrowLeft', -1]]) {
    test(`stepping with ${key} a whole turn from 0, every overlay on, wrapping round`, async () => {
      const { page, errors, close } = await labPage(`${site.url}lab.html?angle=0&paused=1&overlay=${everyOverlay}`);
      await shownAngle(page, 0, 'paused');
      for (let n = 1; n <= turn; n++) {
        await page.keyboard.press(key);
        const angle = wrap(n * step);
        await shownAngle(page, angle, 'paused');
        await assertFrames(page, angle, `after ${n} presses of ${key}`);
      }
      assert.deepEqual(errors, []);
      await close();
    });
  }
});

// The lab's numbers as its module gives them, at every angle, against the walkthrough
// program's own working.
describe('numbers', () => {
  let tab;
  before(async () => {
    tab = await labPage(`${site.url}lab.html?angle=0&paused=1`);
    await shownAngle(tab.page, 0, 'paused');
  });
  after(() => tab.close());
  const float = (v) => Math.fround(Number(v));

  test('the module\'s numbers at every angle are what the walkthrough program works out', async () => {
    const lab = await tab.page.evaluate(async () => {
      const painter = await cubesFrames.load();
      return Array.from({ length: 360 }, (_, a) => painter.overlay(a));
    });
    for (let a = 0; a < turn; a++) {
      const ours = lab[a], theirs = numbers[a];
      assert.equal(ours.angle, a);
      assert.deepEqual(ours.matrix.flat().map(float), theirs.matrix.flat().map(float), `matrix at ${a}°`);
      assert.deepEqual(ours.vertices.map((v) => v.world.map(float)), theirs.vertices.map((v) => v.world.map(float)), `world at ${a}°`);
      assert.deepEqual(ours.vertices.map((v) => v.screen), theirs.vertices.map((v) => v.screen), `screen at ${a}°`);
      assert.deepEqual(ours.edges.map(({ from, to, axis, pixels }) => ({ from, to, axis, pixels })), theirs.edges, `edges at ${a}°`);
      assert.deepEqual(ours.faces.map((f) => [f.normal, f.kept, f.top, f.bottom, f.spans]),
        theirs.faces.map((f) => [f.normal, f.kept, f.top, f.bottom, f.spans]), `faces at ${a}°`);
      assert.deepEqual(ours.fill, theirs.fill, `fill order at ${a}°`);
      assert.equal(ours.order_is_facecube, true);
    }
  });

  // What the page shows, read off its tables and labels, at angles of every kind: no turn, the
  // walkthrough's, a face edge-on, the last.
  for (const [angle, face] of [[0, 1], [30, 5], [45, 0], [90, 3], [173, 2], [359, 4]]) {
    test(`the overlays at ${angle}° show the walkthrough program's numbers (spans of face ${face})`, async () => {
      const { page, errors } = tab;
      await page.goto(`${site.url}lab.html?angle=${angle}&paused=1&overlay=${everyOverlay}&face=${face}`);
      await shownAngle(page, angle, 'paused');
      const expected = numbers[angle];
      const table = (id) => page.$$eval(`#${id} tr`, (rows) => rows.slice(1).map((r) => Array.from(r.cells, (c) => c.textContent)));

      const matrix = await table('matrix');
      assert.deepEqual(matrix.map((r) => r.slice(1).map(float)), expected.matrix.map((r) => r.map(float)));
      const coordinates = await table('coordinates');
      assert.deepEqual(coordinates.map((r) => r.slice(2, 5).map(float)), expected.vertices.map((v) => v.world.map(float)));
      assert.deepEqual(coordinates.map((r) => r.slice(5).map(Number)), expected.vertices.map((v) => v.screen));

      const labels = await page.$$eval('figure[data-program=facecube] [data-vertex]', (ls) => ls.map((l) => l.textContent));
      assert.deepEqual(labels, expected.vertices.map((v, n) => `${n} (${v.screen[0]}, ${v.screen[1]})`));

      const edges = await table('edges');
      edges.forEach((row, l) => {
        const e = expected.edges[l], end = expected.vertices[e.to].screen, last = e.pixels.at(-1);
        assert.equal(row[1], `${e.from} (${expected.vertices[e.from].screen.join(', ')})`);
        assert.equal(row[2], `${e.to} (${end.join(', ')})`);
        assert.equal(row[3], e.axis);
        assert.equal(Number(row[4]), e.pixels.length);
        const reached = last[0] === end[0] && last[1] === end[1];
        assert.equal(row[5], `(${last.join(', ')}): ${reached ? 'the end point' : 'short of the end point'}`);
      });

      const spans = await table('spans');
      const f = expected.faces[face];
      assert.deepEqual(spans.slice(0, -1).map((r) => r.slice(0, 3).map(Number)),
        f.spans.map(([left, right], i) => [f.top + i, left, right]));
      assert.equal(Number(spans.at(-1)[0]), f.bottom);

      const kept = expected.faces.map((x) => x.kept);
      const order = await table('order');
      order.forEach((row, g) => {
        const fill = expected.fill[g];
        const overFront = fill.took.reduce((s, n, under) => s + (kept[under] ? n : 0), 0);
        const later = expected.fill.map((h, k) => (k > g && h.took[g] > 0 ? k : -1)).filter((k) => k >= 0);
        assert.deepEqual([Number(row[3]), Number(row[4]), row[5], Number(row[6])],
          [fill.filled, overFront, later.join(', ') || 'none', fill.showing[0]], `face ${g} in facecube's order`);
      });

      const facing = await table('facing');
      facing.forEach((row, g) => {
        assert.equal(Number(row[4]), expected.faces[g].normal, `face ${g}'s value`);
        assert.equal(Number(row[4]), expected.faces[g].p1 - expected.faces[g].p2);
        assert.equal(row[6].startsWith('fills'), expected.faces[g].kept);
        assert.equal(Number(row[7]), expected.fill[g].showing[1]);
      });
      // Kept faces labelled where they show, skipped ones said beneath the picture.
      const facingLabels = await page.$$eval('figure[data-program=cullcube] [data-face]', (ls) =>
        ls.map((l) => [Number(l.dataset.face), l.textContent, l.classList.contains('label')]).sort((p, q) => p[0] - q[0]));
      const signed = (n) => (n > 0 ? `+${n}` : n < 0 ? `\u2212${-n}` : '0');
      assert.deepEqual(facingLabels, expected.faces.map((x, g) => [g, `${g}: ${signed(x.normal)} ${x.kept ? 'kept' : 'skipped'}`, x.kept]));
      // facecube's faces turned towards you that a face turned away painted over.
      // Each where it shows, or said beneath the picture when it shows nowhere.
      const orderLabels = await page.$$eval('figure[data-program=facecube] [data-face]', (ls) =>
        ls.map((l) => [Number(l.dataset.face), l.textContent]).sort((p, q) => p[0] - q[0]));
      assert.deepEqual(orderLabels, expected.faces.map((x, g) => {
        const under = expected.fill.map((h, k) => (k > g && h.took[g] > 0 && x.kept && !expected.faces[k].kept ? k : -1)).filter((k) => k >= 0);
        const said = under.length ? `${g}: under ${under.join(', ')}` : x.kept ? `${g}` : `${g}: turned away`;
        return [g, expected.fill[g].showing[0] ? said : `${said}, hidden entirely;`];
      }));
      assert.deepEqual(errors, []);
    });
  }
});

describe('controls', { concurrency: true }, () => {
  const state = (page) => page.evaluate(() => ({ ...document.documentElement.dataset }));

  test('Space plays and pauses; other keys end nothing; Space on a box does not tick it', async () => {
    const { page, errors, close } = await labPage(`${site.url}lab.html?angle=100&paused=1`);
    await shownAngle(page, 100, 'paused');
    await page.keyboard.press(' ');
    await page.waitForFunction(() => document.documentElement.dataset.state === 'playing'
      && document.documentElement.dataset.angle !== '100');
    for (const key of ['x', 'Escape', 'Enter', 'q']) await page.keyboard.press(key);
    assert.equal((await state(page)).state, 'playing');
    await page.focus('.overlays input[value=vertices]');
    await page.keyboard.press(' ');
    await page.waitForFunction(() => document.documentElement.dataset.state === 'paused');
    assert.equal(await page.isChecked('.overlays input[value=vertices]'), false);
    const paused = Number((await state(page)).angle);
    await page.waitForTimeout(300);
    assert.equal(Number((await state(page)).angle), paused, 'paused stays');
    assert.deepEqual(errors, []);
    await close();
  });

  test('clicks: play and pause, a degree back and forward round 0, the slider, a picture, a drag', async () => {
    const { page, errors, close } = await labPage(`${site.url}lab.html?angle=0&paused=1`);
    await shownAngle(page, 0, 'paused');
    await page.click('#back');
    await shownAngle(page, 359, 'paused');
    await page.click('#forward');
    await page.click('#forward');
    await shownAngle(page, 1, 'paused');
    await page.click('#play');
    await page.waitForFunction(() => document.documentElement.dataset.state === 'playing');
    await page.click('#play');
    await page.waitForFunction(() => document.documentElement.dataset.state === 'paused');
    // The slider, clicked three quarters along.
    const box = await page.locator('#angle').boundingBox();
    await page.mouse.click(box.x + box.width * 0.75, box.y + box.height / 2);
    const slid = Number(await page.inputValue('#angle'));
    assert.ok(Math.abs(slid - 269) <= 4, `the slider at ${slid}`);
    await shownAngle(page, slid, 'paused');
    await assertFrames(page, slid, 'from the slider');
    // A click on a picture plays, another pauses.
    await page.click('#facecube');
    await page.waitForFunction(() => document.documentElement.dataset.state === 'playing');
    await page.click('#facecube');
    await page.waitForFunction(() => document.documentElement.dataset.state === 'paused');
    // A drag 40 px to the right across a picture turns the cube 10 degrees forward.
    const at = Number((await state(page)).angle);
    const picture = await page.locator('#wirecube').boundingBox();
    await page.mouse.move(picture.x + 100, picture.y + 50);
    await page.mouse.down();
    for (let dx = 5; dx <= 40; dx += 5) await page.mouse.move(picture.x + 100 + dx, picture.y + 50);
    await page.mouse.up();
    await shownAngle(page, wrap(at + 10), 'paused');
    await assertFrames(page, wrap(at + 10), 'after a drag');
    assert.deepEqual(errors, []);
    await close();
  });

  test('touch: a tap plays and pauses, with the magnifier a tap moves it, a swipe turns the cube', async () => {
    const { page, errors, close } = await labPage(`${site.url}lab.html?angle=20&paused=1`, { hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 } });
    await shownAngle(page, 20, 'paused');
    await page.tap('#play');
    await page.waitForFunction(() => document.documentElement.dataset.state === 'playing');
    await page.tap('#cullcube');
    await page.waitForFunction(() => document.documentElement.dataset.state === 'paused');
    // The magnifier goes where the tap is: the pixel under the finger.
    await page.tap('.overlays input[value=magnifier]');
    await page.waitForFunction(() => /overlay=magnifier/.test(location.search));
    await page.locator('#cullcube').scrollIntoViewIfNeeded();
    const picture = await page.locator('#cullcube').boundingBox();
    await page.touchscreen.tap(picture.x + picture.width * (100.5 / 320), picture.y + picture.height * (60.5 / 200));
    await page.waitForFunction(() => /lens=100,60/.test(location.search));
    assert.equal((await state(page)).state, 'paused');
    assert.equal(await page.isVisible('#magnifier'), true);
    assert.match(await page.textContent('#lens-at'), /^\(100, 60\), byte 60·320 \+ 100 = 19300 /);
    // A swipe to the left, 60 px, turns it 15 degrees back.
    const at = Number((await state(page)).angle);
    const cdp = await page.context().newCDPSession(page);
    const touch = (type, x) => cdp.send('Input.dispatchTouchEvent', {
      type, touchPoints: type === 'touchEnd' ? [] : [{ x, y: picture.y + picture.height / 2 }],
    });
    await touch('touchStart', picture.x + 200);
    for (let x = 200; x >= 140; x -= 10) await touch('touchMove', picture.x + x);
    await touch('touchEnd');
    await shownAngle(page, wrap(at - 15), 'paused');
    await assertFrames(page, wrap(at - 15), 'after a swipe');
    assert.match(await page.evaluate(() => location.search), /lens=100,60/, 'a swipe does not move the magnifier');
    assert.deepEqual(errors, []);
    await close();
  });

  test('the mouse moves the magnifier over any picture; the address keeps up with it', async () => {
    const { page, errors, close } = await labPage(`${site.url}lab.html?angle=45&paused=1&overlay=magnifier`);
    await shownAngle(page, 45, 'paused');
    const picture = await page.locator('#facecube').boundingBox();
    const at = (x, y) => [picture.x + picture.width * ((x + 0.5) / 320), picture.y + picture.height * ((y + 0.5) / 200)];
    // Many moves, the way a mouse gives them; the address ends at the last.
    for (let x = 100; x <= 200; x += 2) await page.mouse.move(...at(x, 120));
    await page.waitForFunction(() => /lens=200,120$/.test(location.search));
    assert.match(await page.textContent('#lens-at'), /^\(200, 120\), byte 120·320 \+ 200 = 38600 /);
    assert.equal(await page.getAttribute('html', 'data-state'), 'paused', 'moving is not a click');
    assert.deepEqual(errors, []);
    await close();
  });

  test('the address follows the view, and opening it gives the same view', async () => {
    const { page, errors, close } = await labPage(`${site.url}lab.html?angle=10&paused=1`);
    await shownAngle(page, 10, 'paused');
    await page.click('#forward');
    await page.check('.overlays input[value=spans]');
    await page.check('.overlays input[value=facing]');
    await page.selectOption('#face', '4');
    await page.selectOption('#speed', 'display');
    await page.check('.overlays input[value=magnifier]');
    await page.mouse.move(0, 0);
    const view = async (p) => p.evaluate(() => ({
      angle: document.documentElement.dataset.angle,
      state: document.documentElement.dataset.state,
      overlays: Array.from(document.querySelectorAll('.overlays input:checked'), (i) => i.value),
      face: document.getElementById('face').value,
      speed: document.getElementById('speed').value,
      lens: document.getElementById('lens-at').textContent,
      search: location.search,
    }));
    const before = await view(page);
    assert.equal(before.search, '?angle=11&paused=1&speed=display&overlay=magnifier,spans,facing&face=4&lens=160,100');
    const again = await labPage(`${site.url}lab.html${before.search}`);
    await shownAngle(again.page, 11, 'paused');
    assert.deepEqual(await view(again.page), before);
    await assertFrames(again.page, 11, 'from the address');
    await again.close();
    // Playing, the address says so, from the angle the play started at, and is not rewritten
    // at each frame (a browser fetches the page's icon again at each rewrite).
    await page.evaluate(() => {
      window.__rewrites = 0;
      const replace = history.replaceState.bind(history);
      history.replaceState = (...args) => (window.__rewrites++, replace(...args));
    });
    await page.keyboard.press(' ');
    await page.waitForFunction(() => Number(document.documentElement.dataset.angle) > 40);
    assert.equal(await page.evaluate(() => location.search), '?angle=11&speed=display&overlay=magnifier,spans,facing&face=4&lens=160,100');
    assert.equal(await page.evaluate(() => window.__rewrites), 1);
    // Paused again, it tells the angle shown.
    await page.keyboard.press(' ');
    await page.waitForFunction(() => document.documentElement.dataset.state === 'paused');
    const angle = await page.getAttribute('html', 'data-angle');
    assert.equal(new URLSearchParams(await page.evaluate(() => location.search)).get('angle'), angle);
    assert.deepEqual(errors, []);
    await close();
  });

  test('an address with values the lab cannot take names each, and the view does not play', async () => {
    const query = '?angle=360&speed=2&overlay=vertices,bogus&face=6&lens=320,0&step=x&pixel=320,5';
    const { page, errors, close } = await labPage(`${site.url}lab.html${query}`);
    await shownAngle(page, 0, 'paused');
    const said = await page.textContent('#message');
    for (const part of ["angle='360' is not valid; it takes a whole number of degrees from 0 to 359",
      "speed='2' is not valid; it takes one of 1, 5, 35, 70.086, display",
      "overlay='vertices,bogus' is not valid; it takes a list of", "face='6' is not valid; it takes a whole number from 0 to 5",
      "lens='320,0' is not valid; it takes the magnifier's place x,y", "step='x' is not valid", "pixel='320,5' is not valid"])
      assert.ok(said.includes(part), `${part} in ${said}`);
    assert.equal(await page.getAttribute('#message', 'class'), 'error');
    await assertFrames(page, 0, 'after a bad address');
    // The address keeps the values the message names, however long the page stands...
    await page.evaluate(() => new Promise((resolve) => setTimeout(resolve, 1000)));
    assert.equal(await page.evaluate(() => location.search), query);
    assert.equal(await page.getAttribute('html', 'data-state'), 'paused');
    // ...until the visitor changes the view.
    await page.keyboard.press('ArrowRight');
    await shownAngle(page, 1, 'paused');
    await page.waitForFunction(() => location.search === '?angle=1&paused=1');
    assert.deepEqual(errors, []);
    await close();
  });

  // The program pages' own words, read off a program page with the same fault in its own
  // setting: the lab says the same of its angle, with what the angle takes.
  for (const [lab, program, values] of [
    ['angle=30&angle=40', 'frames=30&frames=40', "('30', then '40')"],
    ['angle=40&angle=abc', 'frames=40&frames=abc', "('40', then 'abc')"],
    ['angle=5%00junk', 'frames=5%00junk', "='5\\x00junk'"],
  ]) {
    test(`?${lab} is refused as a program page refuses ?${program}, and the view does not play`, async () => {
      const { page, errors, close } = await labPage(`${site.url}facecube.html?${program}`);
      await page.waitForSelector('#message.error');
      const theirs = await page.textContent('#message');
      assert.ok(theirs.includes(values), theirs);
      const accepts = 'a whole number of degrees from 0 to 359';
      const expected = theirs.replace(/^frames/, 'angle').replace(/(it takes (one value: )?).*$/, `$1${accepts}`);
      await page.goto(`${site.url}lab.html?${lab}`);
      await shownAngle(page, 0, 'paused');
      assert.equal(await page.textContent('#message'), expected);
      assert.equal(await page.evaluate(() => location.search), `?${lab}`);
      assert.deepEqual(errors, []);
      await close();
    });
  }
});

// --- stepping through the drawing -----------------------------------------------------------

// The references' writes at an angle: for each program, each step's value and pixels in order
// (and each of wirecube's edges' end points).
const oracleSteps = new Map();
async function stepsAt(angle) {
  if (!oracleSteps.has(angle)) {
    const tool = join(process.env.CUBES_BUILD_DIR ?? '', 'step_oracle');
    if (!existsSync(tool)) throw new Error(`${tool} is missing (make builds it)`);
    const { stdout } = await promisify(execFile)(tool, [String(angle)], { maxBuffer: 64 << 20 });
    oracleSteps.set(angle, JSON.parse(stdout).programs);
  }
  return oracleSteps.get(angle);
}

// The frame after the first k steps and the first n writes of the next, as the references
// write it: the clear's 0 everywhere, then each write in turn.
function frameAfter(loop, k, n) {
  const frame = new Uint8Array(320 * 200);
  loop.forEach((step, s) => {
    const count = s < k ? step.writes.length : s === k ? Math.min(n, step.writes.length) : 0;
    for (let i = 0; i < count; i++) frame[step.writes[i][1] * 320 + step.writes[i][0]] = step.value;
  });
  return frame;
}

// Where each canvas differs from the frame expected, through the published palette.
async function differences(page, expected) {
  const rgba = Object.fromEntries(programs.map((p) => {
    const out = new Uint8Array(4 * 320 * 200);
    expected[p].forEach((index, i) => out.set([palette[3 * index], palette[3 * index + 1], palette[3 * index + 2], 255], 4 * i));
    return [p, Buffer.from(out).toString('base64')];
  }));
  return page.evaluate((wanted) => Object.fromEntries(Object.entries(wanted).map(([id, base64]) => {
    const want = Uint8Array.from(atob(base64), (c) => c.charCodeAt(0));
    const have = document.getElementById(id).getContext('2d').getImageData(0, 0, 320, 200).data;
    let count = 0, first = -1;
    for (let i = 0; i < have.length; i += 4) {
      if (have[i] !== want[i] || have[i + 1] !== want[i + 1] || have[i + 2] !== want[i + 2]) {
        count++;
        if (first < 0) first = i / 4;
      }
    }
    return [id, count ? `${count} pixels differ, the first at (${first % 320}, ${Math.floor(first / 320)})` : 'same'];
  })), rgba);
}

const shownStep = (page, step, pixels) => page.waitForFunction(([k, n]) => {
  const { dataset } = document.documentElement;
  return dataset.step === String(k) && dataset.pixels === String(n);
}, [step, pixels], { timeout: 10000 });

async function assertStepFrames(page, angle, k, n) {
  const loops = await stepsAt(angle);
  const expected = Object.fromEntries(programs.map((p, i) => [p, frameAfter(loops[i], k, n)]));
  assert.deepEqual(await differences(page, expected), { wirecube: 'same', facecube: 'same', cullcube: 'same' },
    `at ${angle}° after ${k} steps and ${n} writes`);
}

// The steps of the references' loop at the angle that write the pixel.
const writers = (loop, x, y) => loop.flatMap((step, s) => (step.writes.some(([wx, wy]) => wx === x && wy === y) ? [[s + 1, step.value]] : []));

describe('steps', { concurrency: true }, () => {
  for (const angle of [0, 30, 173]) {
    test(`lab.html?angle=${angle}&paused=1&step=K shows each program's frame after K steps, K = 0 to 13`, async () => {
      const { page, errors, close } = await labPage(null);
      for (let k = 0; k <= 13; k++) {
        await page.goto(`${site.url}lab.html?angle=${angle}&paused=1&step=${k}`);
        await shownStep(page, k, 0);
        await assertStepFrames(page, angle, k, 0);
      }
      assert.deepEqual(errors, []);
      await close();
    });
  }

  // Writes counted from the step's first: one, two, part of a row, more than a line has, more
  // than any step has (the whole step).
  test('&pixels=N adds the first N writes of the next step, in the order the programs write them', async () => {
    const { page, errors, close } = await labPage(null);
    for (const [angle, k] of [[30, 0], [30, 3], [45, 5], [90, 9]]) {
      for (const n of [1, 2, 17, 150, 9999]) {
        await page.goto(`${site.url}lab.html?angle=${angle}&paused=1&step=${k}&pixels=${n}`);
        await shownStep(page, k, n);
        await assertStepFrames(page, angle, k, n);
      }
    }
    assert.deepEqual(errors, []);
    await close();
  });

  // The module keeps the steps it worked out at an angle: a frame drawn at another angle in
  // between changes nothing in the next stepped frame at the first.
  test('a stepped frame is drawn at its own angle, whatever angle the module drew before', async () => {
    const { page, errors, close } = await labPage(`${site.url}lab.html?angle=30&paused=1`);
    await shownAngle(page, 30, 'paused');
    await page.evaluate(async () => {
      const painter = await cubesFrames.load();
      for (const program of ['wirecube', 'facecube', 'cullcube']) {
        const canvas = document.getElementById(program);
        painter.paintStep(canvas, program, 30, 13, 0);
        painter.paint(canvas, program, 100);
        painter.paintStep(canvas, program, 30, 13, 0);
      }
    });
    await assertFrames(page, 30, 'after the last step, drawn after the frame at 100°');
    assert.deepEqual(errors, []);
    await close();
  });

  // Four tabs share the turn; a step past every loop's end is each program's whole frame.
  for (let t = 0; t < 4; t++) {
    test(`after the last step the pictures are the golden frames, at A = ${t}, ${t + 4}, ...`, async () => {
      const { page, errors, close } = await labPage(null);
      for (let angle = t; angle < turn; angle += 4) {
        await page.goto(`${site.url}lab.html?angle=${angle}&paused=1&step=13`);
        await shownStep(page, 13, 0);
        await assertFrames(page, angle, 'after the last step');
      }
      assert.deepEqual(errors, []);
      await close();
    });
  }

  test('the keys step through the drawing and its writes; the scrubber and its buttons too', async () => {
    const { page, errors, close } = await labPage(`${site.url}lab.html?angle=45&paused=1&step=0`);
    await shownStep(page, 0, 0);
    for (let k = 1; k <= 13; k++) {
      await page.keyboard.press(']');
      await shownStep(page, k, 0);
      await assertStepFrames(page, 45, k, 0);
    }
    await page.keyboard.press('[');
    await shownStep(page, 12, 0);
    // Back to step 2, then write by write: a line of wirecube and a face of the solid programs.
    await page.fill('#step', '2');
    await shownStep(page, 2, 0);
    for (let n = 1; n <= 5; n++) {
      await page.keyboard.press('.');
      await shownStep(page, 2, n);
      await assertStepFrames(page, 45, 2, n);
    }
    await page.keyboard.press(',');
    await shownStep(page, 2, 4);
    await page.click('#step-forward');
    await shownStep(page, 3, 0);
    await page.click('#pixel-forward');
    await shownStep(page, 3, 1);
    await page.click('#step-back');
    await shownStep(page, 2, 0);
    // W walks the step's writes at the pace chosen, one at a time.
    await page.keyboard.press('w');
    await page.waitForFunction(() => Number(document.documentElement.dataset.pixels) >= 3);
    await page.keyboard.press('w');
    const walked = Number(await page.getAttribute('html', 'data-pixels'));
    await assertStepFrames(page, 45, 2, walked);
    assert.deepEqual(errors, []);
    await close();
  });

  test('an edge walked pixel by pixel shows each pixel, its error term and whether the walk stepped across', async () => {
    const { page, errors, close } = await labPage(null);
    const loops = await stepsAt(30);
    for (const [k, n] of [[0, 1], [0, 2], [3, 10], [10, 3]]) {
      await page.goto(`${site.url}lab.html?angle=30&paused=1&step=${k}&pixels=${n}`);
      await shownStep(page, k, n);
      const note = await page.textContent('figure[data-program=wirecube] .step-note');
      const { writes, ends: [from, to] } = loops[0][k], [x, y] = writes[n - 1], next = writes[n];
      assert.ok(note.includes(`${n} of ${writes.length} pixels written`), note);
      assert.ok(note.includes(`Pixel ${n} at (${x}, ${y})`), note);
      // The next pixel, by the references, is across the walk's axis from this one or not.
      const dx = Math.abs(to[0] - from[0]), dy = Math.abs(to[1] - from[1]), alongX = dx > dy;
      const stepped = alongX ? next[1] !== y : next[0] !== x;
      assert.ok(note.includes(`then the ${alongX ? 'row' : 'column'} ${stepped ? 'steps' : 'stays'}`), note);
      // The error term as the walk is defined: along x it starts at -xdiff, gains ydiff a pixel
      // and gives back xdiff each time the row steps; along y it starts at 0, gains xdiff and
      // gives back ydiff as the column steps. Where the references' pixels went says how often.
      const error = Number(/error term (-?\d+)/.exec(note)[1]);
      const i = n - 1, across = alongX ? Math.abs(y - from[1]) : Math.abs(x - from[0]);
      assert.equal(error, alongX ? -dx + i * dy - across * dx : i * dx - across * dy, note);
    }
    assert.deepEqual(errors, []);
    await close();
  });

  // The pixel three of facecube's faces turned towards the eye write (0, 1, 2 and 5 in all);
  // where two of wirecube's edges meet; one no step writes; the middle of the frame at 173°.
  for (const [angle, x, y] of [[30, 183, 100], [30, 119, 39], [30, 5, 5], [173, 160, 100]]) {
    test(`the history of pixel (${x}, ${y}) at ${angle}°: every write, in order, as the references make them`, async () => {
      const { page, errors, close } = await labPage(`${site.url}lab.html?angle=${angle}&paused=1&step=13&pixel=${x},${y}`);
      await shownStep(page, 13, 0);
      const loops = await stepsAt(angle);
      for (const [i, program] of programs.entries()) {
        const shown = await page.$$eval(`#history-${program} > *`, (items) => items.map((e) => [Number(e.dataset.step), Number(e.dataset.value)]));
        assert.deepEqual(shown, writers(loops[i], x, y), `${program}'s writes to (${x}, ${y})`);
      }
      if (x === 183) assert.deepEqual(writers(loops[1], x, y).map(([s]) => s), [1, 2, 3, 6], 'the pixel the walkthrough names');
      assert.deepEqual(errors, []);
      await close();
    });
  }

  test('a click on a write in the history shows the frame after that step; a click on a picture picks the pixel', async () => {
    const { page, errors, close } = await labPage(`${site.url}lab.html?angle=30&paused=1&step=13&pixel=183,100`);
    await shownStep(page, 13, 0);
    await page.click('#history-facecube > :nth-child(2) button');
    await shownStep(page, 2, 0);
    await assertStepFrames(page, 30, 2, 0);
    assert.equal(await page.evaluate(() => location.search), '?angle=30&paused=1&step=2&pixel=183,100');
    const picture = await page.locator('#facecube').boundingBox();
    await page.locator('#facecube').click({ position: { x: picture.width * (150.5 / 320), y: picture.height * (80.5 / 200) } });
    await page.waitForFunction(() => /pixel=150,80$/.test(location.search));
    const loops = await stepsAt(30);
    assert.deepEqual(await page.$$eval('#history-facecube > *', (items) => items.map((e) => Number(e.dataset.step))),
      writers(loops[1], 150, 80).map(([s]) => s));
    // Shift and an arrow move it a pixel.
    await page.keyboard.press('Shift+ArrowRight');
    await page.waitForFunction(() => /pixel=151,80$/.test(location.search));
    assert.equal(await page.getAttribute('html', 'data-state'), 'paused');
    assert.deepEqual(errors, []);
    await close();
  });

  test('touch: once stepping, a tap picks the pixel whose history is shown', async () => {
    const { page, errors, close } = await labPage(`${site.url}lab.html?angle=30&paused=1&step=4`, { hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 } });
    await shownStep(page, 4, 0);
    await page.locator('#cullcube').scrollIntoViewIfNeeded();
    const picture = await page.locator('#cullcube').boundingBox();
    await page.touchscreen.tap(picture.x + picture.width * (183.5 / 320), picture.y + picture.height * (100.5 / 200));
    await page.waitForFunction(() => /pixel=183,100$/.test(location.search));
    const loops = await stepsAt(30);
    assert.deepEqual(await page.$$eval('#history-cullcube > *', (items) => items.map((e) => Number(e.dataset.step))),
      writers(loops[2], 183, 100).map(([s]) => s));
    assert.equal(await page.getAttribute('html', 'data-state'), 'paused');
    assert.deepEqual(errors, []);
    await close();
  });
});

// On a phone (390x844): nothing wider than the screen, every label inside its picture, every
// table and code quote within its box, and beside each picture what tells of it.
describe('labels', () => {
  // The faces' labels of the order and facing overlays, turned through every angle a degree at
  // a time: none covers another (to a hundredth of a pixel), and each stays in its picture.
  test('at every angle, no face label covers another or leaves its picture', async () => {
    const { page, errors, close } = await labPage(`${site.url}lab.html?angle=0&paused=1&overlay=order,facing`,
      { viewport: { width: 1400, height: 1000 } });
    const faults = [];
    for (let angle = 0; angle < turn; angle++) {
      if (angle) await page.keyboard.press('ArrowRight');
      await shownAngle(page, angle, 'paused');
      faults.push(...(await page.evaluate((a) => {
        const found = [];
        for (const program of ['facecube', 'cullcube']) {
          const screen = document.querySelector(`figure[data-program=${program}] .screen`).getBoundingClientRect();
          const labels = [...document.querySelectorAll(`figure[data-program=${program}] .labels > .label`)]
            .map((n) => [n.textContent, n.getBoundingClientRect()]);
          const over = (p, q) => Math.min(p.right, q.right) - Math.max(p.left, q.left) > 0.01 &&
            Math.min(p.bottom, q.bottom) - Math.max(p.top, q.top) > 0.01;
          labels.forEach(([t, r], i) => {
            if (r.left < screen.left - 0.5 || r.right > screen.right + 0.5 || r.top < screen.top - 0.5 || r.bottom > screen.bottom + 0.5)
              found.push(`${a}°, ${program}: "${t}" leaves the picture`);
            for (const [u, q] of labels.slice(i + 1)) if (over(r, q)) found.push(`${a}°, ${program}: "${t}" and "${u}" cover each other`);
          });
        }
        return found;
      }, angle)));
    }
    assert.deepEqual(faults, []);
    assert.deepEqual(errors, []);
    await close();
  });
});

describe('phone', () => {
  const phone = { hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 }, deviceScaleFactor: 2 };
  const layout = () => {
    const cut = [], wide = [];
    for (const l of document.querySelectorAll('.label')) {
      const s = l.closest('.screen').getBoundingClientRect(), r = l.getBoundingClientRect();
      if (r.left < s.left - 0.5 || r.right > s.right + 0.5 || r.top < s.top - 0.5 || r.bottom > s.bottom + 0.5) cut.push(l.textContent);
    }
    for (const e of document.querySelectorAll('table, pre, .table, #panel section'))
      if (e.scrollWidth > e.clientWidth + 1) wide.push(`${e.tagName.toLowerCase()}${e.id ? '#' + e.id : ''}: ${e.scrollWidth} px in ${e.clientWidth}`);
    return { width: document.scrollingElement.scrollWidth, cut, wide };
  };

  for (const query of [`angle=30&paused=1&overlay=${everyOverlay}&face=1&step=2&pixel=183,100`, 'angle=30&paused=1&overlay=spans&face=1',
    `angle=173&paused=1&overlay=${everyOverlay}&face=5`]) {
    test(`lab.html?${query}: nothing outside the screen, no label cut, no table scrolling sideways`, async () => {
      const { page, errors, close } = await labPage(`${site.url}lab.html?${query}`, phone);
      await page.waitForFunction(() => document.documentElement.dataset.state === 'paused');
      assert.deepEqual(await page.evaluate(layout), { width: 390, cut: [], wide: [] });
      assert.deepEqual(errors, []);
      await close();
    });
  }

  test('the walkthrough: no table and no code quote scrolls sideways', async () => {
    const { page, errors, close } = await labPage(`${site.url}how-a-frame-is-made.html`, phone);
    await page.waitForLoadState('load');
    const { width, wide } = await page.evaluate(layout);
    assert.ok(await page.evaluate(() => document.querySelectorAll('table').length) > 10, 'the walkthrough\'s tables');
    assert.deepEqual({ width, wide }, { width: 390, wide: [] });
    assert.deepEqual(errors, []);
    await close();
  });

  test('a tap with the magnifier on: the enlarged view, the step and the history stand under the picture, the step controls on the screen', async () => {
    const { page, errors, close } = await labPage(`${site.url}lab.html?angle=30&paused=1&overlay=magnifier&step=6`, phone);
    await shownStep(page, 6, 0);
    for (const program of programs) {
      const figure = page.locator(`figure[data-program=${program}]`);
      await figure.locator('.screen').evaluate((e) => e.scrollIntoView({ block: 'start' }));
      const picture = await page.locator(`#${program}`).boundingBox();
      await page.touchscreen.tap(picture.x + picture.width * (183.5 / 320), picture.y + picture.height * (100.5 / 200));
      await page.waitForFunction(() => /lens=183,100&step=6&pixel=183,100$/.test(location.search));
      const boxes = await figure.evaluate((f) => Object.fromEntries(['.screen', 'canvas.lens', '.step-note', '.history'].map((s) => {
        const r = f.querySelector(s).getBoundingClientRect();
        return [s, { top: r.top, bottom: r.bottom, left: r.left, right: r.right }];
      })));
      const steps = await page.locator('.controls.stepping').boundingBox();
      // In the order they stand under the picture, each right after the one before it.
      let above = boxes['.screen'];
      for (const part of ['canvas.lens', '.step-note', '.history']) {
        const box = boxes[part];
        assert.ok(box.top >= above.bottom - 0.5 && box.top - above.bottom < 40, `${program}: ${part} at ${box.top}, under ${above.bottom}`);
        assert.ok(box.left >= 0 && box.right <= 390, `${program}: ${part} from ${box.left} to ${box.right}`);
        above = box;
      }
      assert.ok(boxes['canvas.lens'].bottom <= 844, `${program}: the enlarged view ends at ${boxes['canvas.lens'].bottom}, on a screen 844 high`);
      assert.ok(steps.y >= 0 && steps.y + steps.height <= 844, `the step controls at ${steps.y}`);
      await page.goto(`${site.url}lab.html?angle=30&paused=1&overlay=magnifier&step=6`);
      await shownStep(page, 6, 0);
    }
    assert.deepEqual(errors, []);
    await close();
  });
});

describe('speed', () => {
  // Each animation frame is numbered by the page's first callback of that frame; every canvas
  // painting is noted with the frame it happened in and the angle it painted.
  function countFrames() {
    window.__animation = { frame: 0, paints: [] };
    const tick = () => {
      window.__animation.frame++;
      requestAnimationFrame(tick);
    };
    requestAnimationFrame(tick);
    const put = CanvasRenderingContext2D.prototype.putImageData;
    CanvasRenderingContext2D.prototype.putImageData = function (...args) {
      put.apply(this, args);
      window.__animation.paints.push({ frame: window.__animation.frame, canvas: this.canvas.id });
    };
  }

  test('speed=display: one degree and one painting of each picture for every animation frame', async () => {
    const tab = await labPage(null);
    const { page, errors, close } = tab;
    await page.addInitScript(countFrames);
    await page.goto(`${site.url}lab.html?angle=350&speed=display`);
    await page.waitForFunction(() => document.documentElement.dataset.state === 'playing');
    // Angles as the page's first callback of each frame sees them: the last frame's.
    const seen = await page.evaluate(() => new Promise((resolve) => {
      const angles = [];
      const watch = () => {
        angles.push({ frame: window.__animation.frame, angle: Number(document.documentElement.dataset.angle) });
        if (angles.length < 90) requestAnimationFrame(watch);
        else resolve({ angles, paints: window.__animation.paints });
      };
      requestAnimationFrame(watch);
    }));
    const { angles, paints } = seen;
    for (let i = 1; i < angles.length; i++) {
      assert.equal(angles[i].frame, angles[i - 1].frame + 1);
      assert.equal(angles[i].angle, wrap(angles[i - 1].angle + 1), `frame ${angles[i].frame}: ${angles[i - 1].angle} then ${angles[i].angle}`);
    }
    const first = angles[0].frame, last = angles.at(-1).frame;
    for (let frame = first; frame < last; frame++) {
      const here = paints.filter((p) => p.frame === frame).map((p) => p.canvas).sort();
      assert.deepEqual(here, ['cullcube', 'facecube', 'wirecube'], `the paintings of animation frame ${frame}`);
    }
    assert.deepEqual(errors, []);
    await close();
  });

  // Playing, the marks and labels are drawn on a layer over each picture, not as nodes: the
  // pictures look as they do paused at the same angle, the overlays' antialiasing aside.
  test('playing, the overlays look as they do paused at the same angle', async () => {
    const { page, errors, close } = await labPage(null);
    const query = `angle=30&overlay=${everyOverlay}&face=1`;
    // The three pictures with what stands on them.
    const shot = async () => Promise.all(programs.map(async (p) =>
      (await page.locator(`figure[data-program=${p}] .screen`).screenshot()).toString('base64')));
    await page.goto(`${site.url}lab.html?${query}&paused=1`);
    await shownAngle(page, 30, 'paused');
    const paused = await shot();
    await page.goto(`${site.url}lab.html?angle=30&paused=1&face=1`);
    await shownAngle(page, 30, 'paused');
    const bare = await shot();
    // At a degree a second the view stands for a second: taken again if the shot missed it.
    let playing = null;
    for (let tries = 0; !playing && tries < 5; tries++) {
      await page.goto(`${site.url}lab.html?${query}&speed=1`);
      await shownAngle(page, 30, 'playing');
      const taken = await shot();
      const still = await page.evaluate(() => document.documentElement.dataset.angle === '30');
      assert.equal(await page.locator('.screen .labels > *, .screen .marks > *').count(), 0, 'no mark or label node while playing');
      if (still) playing = taken;
    }
    assert.ok(playing, 'the view at 30 degrees, playing');
    // The pixels of one shot that no pixel of the other, at the same place or a pixel off it,
    // matches to a quarter of the range in every channel.
    const differing = await page.evaluate(async (pairs) => {
      const pixels = async (base64) => {
        const image = await createImageBitmap(await (await fetch(`data:image/png;base64,${base64}`)).blob());
        const c = new OffscreenCanvas(image.width, image.height).getContext('2d');
        c.drawImage(image, 0, 0);
        return c.getImageData(0, 0, image.width, image.height);
      };
      const unmatched = (p, q) => {
        let n = 0;
        for (let y = 0; y < p.height; y++) {
          for (let x = 0; x < p.width; x++) {
            const i = 4 * (y * p.width + x);
            let near = false;
            for (let dy = -1; dy <= 1 && !near; dy++) {
              for (let dx = -1; dx <= 1 && !near; dx++) {
                const u = x + dx, v = y + dy;
                if (u < 0 || v < 0 || u >= q.width || v >= q.height) continue;
                const j = 4 * (v * q.width + u);
                near = [0, 1, 2].every((k) => Math.abs(p.data[i + k] - q.data[j + k]) <= 64);
              }
            }
            if (!near) n++;
          }
        }
        return n;
      };
      const counts = [];
      for (const [a, b] of pairs) {
        let n = 0;
        for (let i = 0; i < a.length; i++) {
          const [p, q] = [await pixels(a[i]), await pixels(b[i])];
          n += unmatched(p, q) + unmatched(q, p);
        }
        counts.push(n);
      }
      return counts;
    }, [[paused, bare], [paused, playing]]);
    const [overlaid, apart] = differing;
    assert.ok(overlaid > 5000, `the overlays change ${overlaid} pixels`);
    assert.ok(apart < overlaid / 10, `${apart} pixels differ between playing and paused, of the ${overlaid} the overlays change`);
    assert.deepEqual(errors, []);
    await close();
  });

  // A picture out of sight is not drawn over at every frame: as it comes back it shows the
  // marks of the angle shown, not those of the angle it was last seen at.
  test('playing, a picture scrolled back into sight has the marks of the angle shown', async () => {
    const { page, errors, close } = await labPage(null);
    const layers = () => page.evaluate(() => Object.fromEntries(['wirecube', 'cullcube'].map((p) => {
      const canvas = document.querySelector(`figure[data-program=${p}] canvas.drawn`);
      const { data } = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height);
      return [p, { size: `${canvas.width}x${canvas.height}`, marked: data.some((v) => v), pixels: Array.from(data).join() }];
    })));
    // The vertices' marks are the same on the three pictures, which are the same size.
    for (let tries = 0; tries < 5; tries++) {
      await page.goto(`${site.url}lab.html?angle=29&overlay=vertices&speed=1`);
      await shownAngle(page, 30, 'playing');
      const below = await page.evaluate(() => document.querySelector('figure[data-program=cullcube]').getBoundingClientRect().top > innerHeight);
      assert.ok(below, 'cullcube is out of sight at 800x600');
      await page.evaluate(() => new Promise((resolve) => {
        document.querySelector('figure[data-program=cullcube]').scrollIntoView();
        requestAnimationFrame(() => requestAnimationFrame(resolve));
      }));
      const shown = await layers();
      if (await page.evaluate(() => document.documentElement.dataset.angle !== '30')) continue; // the next degree came meanwhile
      assert.ok(shown.wirecube.marked, 'wirecube has its marks');
      assert.equal(shown.cullcube.size, shown.wirecube.size);
      assert.ok(shown.cullcube.pixels === shown.wirecube.pixels, 'cullcube\'s marks are those of 30 degrees, as wirecube\'s');
      assert.deepEqual(errors, []);
      await close();
      return;
    }
    assert.fail('the view never stood at 30 degrees long enough');
  });

  test('speed=1: one degree a second by the play\'s clock, never early', async () => {
    const tab = await labPage(null);
    const { page, errors, close } = tab;
    // In the order they happen: each animation frame, by its time, and each angle painted, with
    // the time of the animation frame it was painted in (the one before, for a painting outside
    // one) and when it was seen. A loaded machine can paint late, never early: so the times of
    // the frames bound the play's clock, where the times seen would add each painting's delay.
    await page.addInitScript(() => {
      window.__events = [];
      const frame = (t) => {
        window.__events.push({ frame: t });
        requestAnimationFrame(frame);
      };
      requestAnimationFrame(frame);
      document.addEventListener('DOMContentLoaded', () => new MutationObserver(() =>
        window.__events.push({ angle: document.documentElement.dataset.angle, in: document.timeline.currentTime, at: performance.now() }))
        .observe(document.documentElement, { attributes: true, attributeFilter: ['data-angle'] }));
    });
    await page.goto(`${site.url}lab.html?angle=5&speed=1`);
    await shownAngle(page, 7, 'playing');
    const events = await page.evaluate(() => window.__events);
    const painted = (angle) => events.findIndex((e) => e.angle === String(angle));
    // The time of the last animation frame whose callbacks all ran before the event, and that
    // is not the event's own (frames come milliseconds apart; the frame's time and the timeline's
    // agree to a tenth of one): the play's clock had not reached that event there.
    const frameBefore = (i, own) => events.slice(0, i).findLast((e) => 'frame' in e && e.frame < own - 1)?.frame;
    const [five, six, seven] = [painted(5), painted(6), painted(7)];
    assert.ok(five >= 0 && six > five && seven > six, `5, 6 and 7 painted in turn: ${JSON.stringify(events.filter((e) => 'angle' in e))}`);
    // The play starts at 5, painted at once: its clock started after the frame before that.
    const start = frameBefore(five, Infinity) ?? 0;
    // 6 and 7 are painted at animation frames, one and two seconds on the play's clock, no
    // earlier; 7 comes a second after a frame where 6 was not yet due.
    assert.ok(events[six].in >= start + 1000, `6 painted ${events[six].in - start} ms after the play began`);
    assert.ok(events[seven].in >= start + 2000, `7 painted ${events[seven].in - start} ms after the play began`);
    const sixNotDue = frameBefore(six, events[six].in);
    assert.ok(events[seven].in > sixNotDue + 1000, `7 painted ${events[seven].in - sixNotDue} ms after a frame where 6 was not due`);
    // And no later: the play's clock started before 5 was seen painted, so 7 was due by two
    // seconds after that, and an animation frame from then on paints it. The frames' times are
    // when each frame began, which a loaded machine only spaces out: no frame that began once 7
    // was due may pass without painting it (the one that painted it aside).
    const due = events[five].at + 2000;
    const late = events.slice(0, seven).filter((e) => 'frame' in e && e.frame >= due + 1 && e.frame !== events[seven].in);
    assert.deepEqual(late.map((e) => e.frame - events[five].at), [],
      'animation frames that began after 7 was due (ms after 5 was seen) and did not paint it');
    await assertFrames(page, 7, 'at speed 1');
    assert.deepEqual(errors, []);
    await close();
  });
});
