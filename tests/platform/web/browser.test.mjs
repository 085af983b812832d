// The web build as a visitor meets it, in headless Chromium: every frame as the golden frames
// and the Linux build show it, the keys and taps that end a run, the page's settings, the
// picture's size, the site and its server. The refresh schedule is in pacing.test.mjs.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { cpSync, mkdtempSync, readFileSync, rmSync, utimesSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import {
  fingerprint, goldenDigests, linuxFrames, linuxRefusal, openPage, painted, publishedPalette,
  programs, serveSite, setUp, tearDown, waitForState,
} from './support.mjs';

const fullTurn = 360;
let browser, site, palette;
const reference = {}; // program -> fingerprints of its first 360 frames on Linux, as a canvas shows them

before(async () => {
  palette = publishedPalette();
  ({ browser, site } = await setUp(() => Promise.all(programs.map(async (program) => {
    reference[program] = (await linuxFrames(program, fullTurn)).map((f) => fingerprint(f, palette));
  }))));
});

after(tearDown);

let blankScreen;
const blank = () => (blankScreen ??= fingerprint(new Uint8Array(320 * 200), palette));
const shownNow = async (page) => (await painted(page)).at(-1).hash;

describe('frames', { concurrency: true }, () => {
  for (const program of programs) {
    const golden = goldenDigests(program);
    test(`${program}: one turn unpaced, every frame painted as the golden frames and as on Linux`, async () => {
      const url = `${site.url}${program}.html?frames=${fullTurn}&refresh=0`;
      const { page, errors, close } = await openPage(browser, url, { palette, golden });
      await waitForState(page, 'ended');
      assert.equal(await page.getAttribute('html', 'data-frames'), String(fullTurn));
      // The screen is blank from the mode switch until the first present reaches a refresh.
      const pictures = await painted(page);
      const first = pictures.findIndex((p) => p.hash !== blank());
      assert.ok(first >= 1, 'the mode switch shows a blank screen first');
      const frames = pictures.slice(first);
      assert.equal(frames.length, fullTurn);
      frames.forEach(({ hash, indices }, n) => {
        assert.equal(indices, golden[n], `frame ${n} against the golden frame`);
        assert.equal(hash, reference[program][n], `frame ${n} against Linux`);
      });
      assert.deepEqual(errors, []);
      await close();
    });
  }
});

describe('ending', { concurrency: true }, () => {
  // Keys that are no keystroke for the program, pressed before the one that ends the run.
  const ignored = ['Shift', 'Control', 'Alt', 'Meta', 'CapsLock', 'F11'];
  const enders = [
    { name: 'a letter', act: (page) => page.keyboard.press('x') },
    { name: 'Escape', act: (page) => page.keyboard.press('Escape') },
    { name: 'the End button', act: (page) => page.click('#end') },
  ];
  for (const { name, act } of enders) {
    test(`${name} ends the run; the last presented frame stays`, async () => {
      const { page, errors, close } = await openPage(browser, `${site.url}cullcube.html`);
      await waitForState(page, 'running');
      for (const key of ignored) await page.keyboard.press(key);
      // Full screen by the button, out and in again by double-clicks: none of them an end.
      const fullScreen = () => page.evaluate(() => document.fullscreenElement?.tagName ?? null);
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement);
      await page.dblclick('#screen');
      await page.waitForFunction(() => !document.fullscreenElement);
      // A slow double-click, its second click 350 ms after the first (inside most systems'
      // double-click time), and single clicks on the picture: full screen again, no end.
      const { x, y } = await page.$eval('#screen', (c) => {
        const r = c.getBoundingClientRect();
        return { x: r.x + r.width / 2, y: r.y + r.height / 2 };
      });
      await page.mouse.click(x, y);
      await page.waitForTimeout(350); // the slow double-click's own pace
      await page.mouse.click(x, y, { clickCount: 2 });
      await page.waitForFunction(() => document.fullscreenElement);
      await page.waitForTimeout(1000); // time enough to end, were a click an end
      assert.equal(await fullScreen(), 'HTML');
      assert.equal(await page.getAttribute('html', 'data-state'), 'running');
      await act(page);
      await waitForState(page, 'ended', 2000);
      await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 2000 }); // the message shows
      const frames = Number(await page.getAttribute('html', 'data-frames'));
      assert.ok(frames > 20, `${frames} frames`);
      // The page paints the last frame before it says the run has ended.
      assert.equal(await shownNow(page), reference.cullcube[(frames - 1) % fullTurn]);
      assert.match(await page.textContent('#message'), new RegExp(`cullcube ended after ${frames} frames`));
      assert.deepEqual(errors, []);
      await close();
    });
  }

  // On a touch screen a tap on the picture is no end either: the End button is.
  test('a tap on the picture goes on; a tap on End ends the run', async () => {
    const { page, errors, close } = await openPage(browser, `${site.url}wirecube.html`,
      { hasTouch: true, isMobile: true, viewport: { width: 360, height: 640 } });
    await waitForState(page, 'running');
    assert.match(await page.textContent('#hint'), /^Tap End/);
    await page.tap('#screen');
    await page.waitForTimeout(1000); // time enough to end, were a tap an end
    assert.equal(await page.getAttribute('html', 'data-state'), 'running');
    await page.tap('#end');
    await waitForState(page, 'ended', 2000);
    assert.deepEqual(errors, []);
    await close();
  });

  test('frames=0: the run ends before the first frame, on a blank screen', async () => {
    const { page, close } = await openPage(browser, `${site.url}wirecube.html?frames=0`);
    await waitForState(page, 'ended');
    assert.equal(await page.getAttribute('html', 'data-frames'), '0');
    assert.equal(await shownNow(page), blank());
    await close();
  });
});

// The page's refresh takes one value more than the stand-in's, the display's own refresh, and
// says so where the stand-in's line says what it takes.
const pageWords = (line) => line.replace('(such as 70.086), or 0 for no pacing',
  '(such as 70.086), 0 for no pacing, or display for the display\'s own');

describe('settings refused', () => {
  let tab;
  before(async () => (tab = await openPage(browser)));
  after(() => tab.close());
  const refused = [
    ['CUBES_FRAMES', 'frames', '-1'],
    ['CUBES_FRAMES', 'frames', ''],
    ['CUBES_FRAMES', 'frames', '18446744073709551616'],
    ['CUBES_REFRESH', 'refresh', '0.5'],
    ['CUBES_REFRESH', 'refresh', '1000.01'],
    ['CUBES_REFRESH', 'refresh', '70.'],
    ['CUBES_ASPECT', 'aspect', '16:9'],
    ['CUBES_ASPECT', 'aspect', '1:1\u00e9'],
  ];
  for (const [variable, name, value] of refused) {
    test(`${name}=${JSON.stringify(value)} is refused as ${variable} is, and nothing starts`, async () => {
      const line = pageWords((await linuxRefusal(variable, value)).replace(`${variable}=`, `${name}=`));
      const query = new URLSearchParams({ [name]: value });
      const { page, errors } = tab;
      await page.goto(`${site.url}facecube.html?${query}`);
      await page.waitForSelector('#message.error');
      await page.waitForTimeout(100); // time enough to start, were a refused setting to let it
      assert.equal(await page.textContent('#message'), line);
      assert.equal(await page.getAttribute('html', 'data-state'), null);
      assert.equal(await page.isVisible('#screen'), false);
      assert.deepEqual(await painted(page), []);
      assert.deepEqual(errors, []);
    });
  }
});

// What only an address can give: a NUL byte (%00) inside a value, and a setting given twice.
// Each is refused on one line in the stand-in's words, and nothing starts.
describe('settings an address alone can give', () => {
  let tab;
  before(async () => (tab = await openPage(browser)));
  after(() => tab.close());
  // What the stand-in says a setting takes, as it says it.
  const takes = async (variable) =>
    pageWords((await linuxRefusal(variable, 'x')).replace(/^.*' is not valid; it takes /, ''));
  const cases = [
    ['frames=5%00junk', async () => `frames='5\\x00junk' is not valid; it takes ${await takes('CUBES_FRAMES')}`],
    ['aspect=1:1%00xyz', async () => `aspect='1:1\\x00xyz' is not valid; it takes ${await takes('CUBES_ASPECT')}`],
    ['refresh=0%00abc', async () => `refresh='0\\x00abc' is not valid; it takes ${await takes('CUBES_REFRESH')}`],
    ['frames=5&frames=abc', async () => `frames is given twice ('5', then 'abc'); it takes one value: ${await takes('CUBES_FRAMES')}`],
    ['frames=5&aspect=1:1&frames=5', async () => `frames is given twice ('5', then '5'); it takes one value: ${await takes('CUBES_FRAMES')}`],
  ];
  for (const [query, expected] of cases) {
    test(`?${query} is refused, and nothing starts`, async () => {
      const line = await expected();
      const { page, errors } = tab;
      await page.goto(`${site.url}facecube.html?${query}`);
      await page.waitForSelector('#message.error');
      await page.waitForTimeout(100);
      assert.equal(await page.textContent('#message'), line);
      assert.equal(await page.getAttribute('html', 'data-state'), null);
      assert.equal(await page.isVisible('#screen'), false);
      assert.deepEqual(await painted(page), []);
      assert.deepEqual(errors, []);
    });
  }
  test('a name the page does not take is passed over, as the environment\'s other variables are', async () => {
    const { page, close } = await openPage(browser, `${site.url}wirecube.html?CUBES_FRAMES=abc&x=1&frames=2`);
    await waitForState(page, 'ended');
    assert.equal(await page.getAttribute('html', 'data-frames'), '2');
    await close();
  });
});

describe('the picture', { concurrency: true }, () => {
  // The canvas holds the 320x200 picture; the page scales it as large as fits, to whole device
  // pixels, without smoothing.
  const shapes = [
    { query: 'frames=1', ratio: [4, 3], scale: 1, viewport: { width: 800, height: 600 } },
    { query: 'frames=1&aspect=1:1', ratio: [8, 5], scale: 2, viewport: { width: 500, height: 900 } },
    { query: 'frames=1&aspect=4:3&refresh=60', ratio: [4, 3], scale: 1.5, viewport: { width: 1000, height: 500 } },
    // A common phone's ratio, upright and on its side, and others that are not whole.
    { query: 'frames=1', ratio: [4, 3], scale: 2.625, viewport: { width: 360, height: 800 } },
    { query: 'frames=1', ratio: [4, 3], scale: 2.625, viewport: { width: 915, height: 412 } },
    { query: 'frames=1&aspect=1:1', ratio: [8, 5], scale: 1.75, viewport: { width: 601, height: 433 } },
    { query: 'frames=1', ratio: [4, 3], scale: 1.1, viewport: { width: 777, height: 555 } },
  ];
  for (const { query, ratio, scale, viewport } of shapes) {
    test(`?${query} at ${scale}x in ${viewport.width}x${viewport.height}: the picture's shape and size`, async () => {
      const { page, close } = await openPage(browser, `${site.url}cullcube.html?${query}`,
        { viewport, deviceScaleFactor: scale });
      await waitForState(page, 'ended');
      // The ending's message changes the stage; the picture follows at the next frame.
      await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
      const box = await page.evaluate(() => {
        const canvas = document.getElementById('screen');
        const shown = canvas.getBoundingClientRect();
        const stage = document.getElementById('stage').getBoundingClientRect();
        return {
          width: canvas.width, height: canvas.height, shownWidth: shown.width, shownHeight: shown.height,
          stageWidth: stage.width, stageHeight: stage.height, rendering: getComputedStyle(canvas).imageRendering,
        };
      });
      assert.equal(box.width, 320);
      assert.equal(box.height, 200);
      assert.equal(box.rendering, 'pixelated');
      // In device pixels: whole (to layout's 1/64 of a CSS pixel), exactly of the shape, and
      // as large as fits.
      const [w, h] = [box.shownWidth * scale, box.shownHeight * scale];
      const [across, down] = [Math.round(w), Math.round(h)];
      for (const [v, n] of [[w, across], [h, down]]) assert.ok(Math.abs(v - n) <= scale / 64 + 1e-6, `${v} device pixels`);
      assert.equal(across * ratio[1], down * ratio[0], `${across}x${down} device pixels`);
      assert.ok(across <= box.stageWidth * scale + 1e-6 && down <= box.stageHeight * scale + 1e-6, 'it fits');
      assert.ok(across + ratio[0] > box.stageWidth * scale || down + ratio[1] > box.stageHeight * scale,
        `as large as fits: ${across}x${down} in ${box.stageWidth * scale}x${box.stageHeight * scale}`);
      await close();
    });
  }
});

describe('the site', () => {
  test('the index links each program with a line on what it draws, and its picture', async () => {
    const { page, errors, close } = await openPage(browser, site.url);
    const entries = await page.$$eval('.programs li', (items) => items.map((li) => ({
      links: Array.from(li.querySelectorAll('a'), (a) => a.getAttribute('href')),
      text: li.innerText.trim(),
      picture: li.querySelector('img')?.naturalWidth ?? 0,
    })));
    assert.deepEqual(entries.map((e) => [...new Set(e.links)]), programs.map((p) => [`${p}.html`]));
    entries.forEach((e, i) => {
      assert.match(e.text, new RegExp(`^${programs[i]}\\n.{20,}`), 'a line on what it draws');
      assert.ok(e.picture > 0, `${programs[i]}: its picture loads`);
    });
    assert.deepEqual(errors, []);
    await close();
  });

  // make web: the site on 127.0.0.1 at the address printed, a program page running from there,
  // Ctrl-C stopping it.
  test('make web serves the site on this machine until Ctrl-C', async () => {
    const server = spawn('python3', [fileURLToPath(new URL('../../../tools/serve.py', import.meta.url)),
      process.env.CUBES_WEB_SITE], { stdio: ['ignore', 'pipe', 'ignore'] }); // no request log
    const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
    try {
      // Its first line, or its end if it ends without one.
      let said = '';
      await Promise.race([exited, new Promise((resolve) =>
        server.stdout.on('data', (chunk) => (said += chunk).includes('\n') && resolve()))]);
      const url = said.match(/ at (http:\/\/127\.0\.0\.1:\d+\/) \(Ctrl-C stops\)/)?.[1];
      assert.ok(url, `the address printed: ${JSON.stringify(said)}`);
      const wasm = await fetch(`${url}wirecube.wasm`);
      assert.equal(wasm.headers.get('content-type'), 'application/wasm');
      const { page, errors, close } = await openPage(browser, `${url}wirecube.html?frames=3&refresh=0`);
      await waitForState(page, 'ended');
      assert.equal(await page.getAttribute('html', 'data-frames'), '3');
      assert.deepEqual(errors, []);
      await close();
      server.kill('SIGINT');
      assert.deepEqual(await exited, { code: 0, signal: null });
    } finally {
      server.kill();
    }
  });
});

describe('starting', { concurrency: true }, () => {
  // Every way a program page can fail to start says so in one line, naming what is missing.
  const failures = [
    { name: 'the program\'s script missing', extra: { '/cullcube.js': null },
      line: 'cullcube could not be started: cullcube.js is missing from the site, or is not the program' },
    { name: 'its WebAssembly missing', extra: { '/cullcube.wasm': null },
      line: 'cullcube could not be started: cullcube.wasm is missing from the site (HTTP 404)' },
    { name: 'its WebAssembly damaged', extra: { '/cullcube.wasm': Buffer.from('not a program') },
      line: /^cullcube could not be started: cullcube\.wasm is not a program this browser can run \(.+\)$/ },
    { name: 'the page\'s script missing', extra: { '/page.js': null },
      line: 'cullcube could not be started: page.js is missing from the site' },
    { name: 'no WebAssembly in the browser', extra: {}, without: 'WebAssembly',
      line: 'cullcube could not be started: this browser has no WebAssembly, or it is turned off' },
  ];
  for (const { name, extra, without, line } of failures) {
    test(`${name}: one line says so`, async () => {
      const partial = await serveSite(undefined, extra);
      const { page, errors, close } = await openPage(browser);
      try {
        if (without) await page.addInitScript((n) => delete window[n], without);
        await page.goto(`${partial.url}cullcube.html`);
        await page.waitForSelector('#message.error', { timeout: 5000 });
        const said = await page.textContent('#message');
        if (typeof line === 'string') assert.equal(said, line);
        else assert.match(said, line);
        assert.equal(await page.getAttribute('html', 'data-state'), null);
        assert.deepEqual(errors, []);
      } finally {
        await close();
        partial.close();
      }
    });
  }

  test('with scripts off, the page says why there is no picture and invites no key or tap', async () => {
    const { page, close } = await openPage(browser, `${site.url}facecube.html`, { javaScriptEnabled: false });
    assert.match(await page.innerText('main'), /facecube runs as a program inside this page, and scripts are turned off/);
    for (const part of ['#hint', '#end', '#fullscreen', '#screen']) assert.equal(await page.isVisible(part), false, part);
    await page.goto(site.url);
    assert.match(await page.innerText('body'), /scripts are turned off in this\s+browser/);
    await close();
  });
});

describe('accessibility', () => {
  test('every link of the index has a name, and the running picture is an image with a label', async () => {
    const { page, close } = await openPage(browser, site.url);
    // The names assistive technology gives, as the browser computes them.
    const tree = await page.locator('body').ariaSnapshot();
    const nameless = tree.split('\n').filter((l) => /^\s*- link(:|$)/.test(l));
    assert.deepEqual(nameless, [], tree);
    for (const program of programs) {
      assert.ok(await page.getByRole('link', { name: new RegExp(`^${program}: `) }).count() >= 1, program);
    }
    await page.goto(`${site.url}cullcube.html`);
    await waitForState(page, 'running');
    assert.equal(await page.getByRole('img', { name: /^cullcube: / }).count(), 1);
    await close();
  });
});

describe('serving', () => {
  // make web after a rebuild: a reload runs what was built, not the browser's cached copy.
  test('a reload after a rebuild gets the new program', async () => {
    const copy = mkdtempSync(join(tmpdir(), 'cubes-site-'));
    const server = spawn('python3', [fileURLToPath(new URL('../../../tools/serve.py', import.meta.url)), copy],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
    try {
      cpSync(process.env.CUBES_WEB_SITE, copy, { recursive: true });
      const script = join(copy, 'wirecube.js');
      const original = readFileSync(script);
      const build = (n, when) => {
        writeFileSync(script, Buffer.concat([original, Buffer.from(`\nwindow.__build = ${n};\n`)]));
        utimesSync(script, when, when);
      };
      const day = 24 * 3600;
      build(1, Date.now() / 1000 - day); // built yesterday
      // Its first line, or its end if it ends without one.
      let said = '';
      await Promise.race([exited, new Promise((resolve) =>
        server.stdout.on('data', (chunk) => (said += chunk).includes('\n') && resolve()))]);
      const url = said.match(/ at (http:\/\/127\.0\.0\.1:\d+\/)/)?.[1];
      assert.ok(url, `the address printed: ${JSON.stringify(said)}`);
      const { page, close } = await openPage(browser, `${url}wirecube.html?frames=1&refresh=0`);
      await waitForState(page, 'ended');
      assert.equal(await page.evaluate(() => window.__build), 1);
      build(2, Date.now() / 1000);
      await page.reload();
      await waitForState(page, 'ended');
      assert.equal(await page.evaluate(() => window.__build), 2);
      await close();
    } finally {
      server.kill();
      rmSync(copy, { recursive: true, force: true });
    }
  });
});
