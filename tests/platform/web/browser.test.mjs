// The web build as a visitor meets it, in headless Chromium: every frame as the golden frames
// and the Linux build show it, the keys and taps that end a run, the page's settings, the
// picture's size, the site and its server. The refresh schedule is in pacing.test.mjs.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import {
  fingerprint, goldenDigests, launchBrowser, linuxFrames, linuxRefusal, openPage, painted, publishedPalette,
  programs, serveSite, waitForState,
} from './support.mjs';

const fullTurn = 360;
let browser, site, palette;
const reference = {}; // program -> fingerprints of its first 360 frames on Linux, as a canvas shows them

before(async () => {
  palette = publishedPalette();
  [browser, site] = await Promise.all([launchBrowser(), serveSite()]);
  await Promise.all(programs.map(async (program) => {
    reference[program] = (await linuxFrames(program, fullTurn)).map((f) => fingerprint(f, palette));
  }));
});

after(async () => {
  await browser?.close();
  site?.close();
});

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
    { name: 'a click on the picture', act: (page) => page.click('#screen') },
  ];
  for (const { name, act } of enders) {
    test(`${name} ends the run; the last presented frame stays`, async () => {
      const { page, errors, close } = await openPage(browser, `${site.url}cullcube.html`);
      await waitForState(page, 'running');
      for (const key of ignored) await page.keyboard.press(key);
      // Full screen by the button, out and in again by double-clicks: none of them an end.
      const fullScreen = () => page.evaluate(() => document.fullscreenElement?.id ?? null);
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement);
      await page.dblclick('#screen');
      await page.waitForFunction(() => !document.fullscreenElement);
      await page.dblclick('#screen');
      await page.waitForTimeout(500);
      assert.equal(await fullScreen(), 'stage');
      assert.equal(await page.getAttribute('html', 'data-state'), 'running');
      await act(page);
      await waitForState(page, 'ended', 2000);
      await page.waitForFunction(() => !document.fullscreenElement, null, { timeout: 2000 }); // the message shows
      const frames = Number(await page.getAttribute('html', 'data-frames'));
      assert.ok(frames > 20, `${frames} frames`);
      await page.waitForTimeout(100);
      assert.equal(await shownNow(page), reference.cullcube[(frames - 1) % fullTurn]);
      assert.match(await page.textContent('#message'), new RegExp(`cullcube ended after ${frames} frames`));
      assert.deepEqual(errors, []);
      await close();
    });
  }

  test('frames=0: the run ends before the first frame, on a blank screen', async () => {
    const { page, close } = await openPage(browser, `${site.url}wirecube.html?frames=0`);
    await waitForState(page, 'ended');
    assert.equal(await page.getAttribute('html', 'data-frames'), '0');
    assert.equal(await shownNow(page), blank());
    await close();
  });
});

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
      const line = (await linuxRefusal(variable, value)).replace(`${variable}=`, `${name}=`);
      const query = new URLSearchParams({ [name]: value });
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
});

describe('the picture', { concurrency: true }, () => {
  // The canvas holds the 320x200 picture; the page scales it as large as fits, to whole device
  // pixels, without smoothing.
  const shapes = [
    { query: 'frames=1', ratio: 4 / 3, scale: 1, viewport: { width: 800, height: 600 } },
    { query: 'frames=1&aspect=1:1', ratio: 1.6, scale: 2, viewport: { width: 500, height: 900 } },
    { query: 'frames=1&aspect=4:3&refresh=60', ratio: 4 / 3, scale: 1.5, viewport: { width: 1000, height: 500 } },
  ];
  for (const { query, ratio, scale, viewport } of shapes) {
    test(`?${query} at ${scale}x: the picture's shape and size`, async () => {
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
      for (const v of [box.shownWidth, box.shownHeight]) assert.ok(Number.isInteger(Math.round(v * scale * 1e6) / 1e6), `${v}`);
      assert.ok(Math.abs(box.shownWidth / box.shownHeight - ratio) < 2 / box.shownHeight);
      const slack = 3 / scale + 1e-6; // the size keeps to whole device pixels
      assert.ok(box.stageWidth - box.shownWidth < slack || box.stageHeight - box.shownHeight < slack,
        'as large as fits');
      assert.ok(box.shownWidth <= box.stageWidth && box.shownHeight <= box.stageHeight);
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
      let said = '';
      await new Promise((resolve) => server.stdout.on('data', (chunk) => (said += chunk).includes('\n') && resolve()));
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
