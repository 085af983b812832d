// The site around the programs, in headless Chromium: the index running the three live, each
// program page's links (its explanation, the lab at the frame on its screen, its source), the
// walkthrough page with its code quoted as the source files hold it and its links into the lab,
// the source viewer, the hints for keys and for taps, every page's description and icon, and
// the page for an address that is not there.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';
import { after, before, describe, test } from 'node:test';

import { goldenDigests, openPage, programs, publishedPalette, setUp, tearDown } from './support.mjs';

const sourceRoot = fileURLToPath(new URL('../../../', import.meta.url));
const golden = Object.fromEntries(programs.map((p) => [p, goldenDigests(p)]));
let browser, site, palette;

before(async () => {
  palette = publishedPalette();
  ({ browser, site } = await setUp());
});

after(tearDown);

// In the page, all at once: each canvas's pixels, and the index's angle; then each canvas read
// back into palette indices (support.mjs's window.__indexDigest, on pages opened with the
// palette) until they are one of its program's golden frames: the angles of those frames (-1:
// none).
async function goldenAngles(page, canvases) {
  return page.evaluate(async ({ canvases, golden }) => {
    const pictures = canvases.map(([selector]) => new Uint32Array(
      document.querySelector(selector).getContext('2d').getImageData(0, 0, 320, 200).data.buffer));
    const angle = document.getElementById('live')?.dataset.angle;
    const found = [];
    for (let k = 0; k < canvases.length; k++) {
      const frames = golden[canvases[k][1]];
      found.push(frames.indexOf(await window.__indexDigest(pictures[k], new Set(frames))));
    }
    return { angle: angle === undefined ? null : Number(angle), found };
  }, { canvases, golden });
}

async function goldenAngle(page, selector, program) {
  return (await goldenAngles(page, [[selector, program]])).found[0];
}

describe('the index', () => {
  test('runs the three programs live, says what the site is, and links the lab and the walkthrough', async () => {
    const { page, errors, close } = await openPage(browser, site.url, { palette });
    await page.waitForFunction(() => document.getElementById('live').dataset.angle !== undefined);
    const seen = new Set();
    for (let look = 0; look < 3; look++) {
      const { angle, found } = await goldenAngles(page, programs.map((p) => [`canvas[data-program=${p}]`, p]));
      assert.deepEqual(found, [angle, angle, angle], 'the three pictures are the golden frames at the angle shown');
      seen.add(angle);
      await page.waitForFunction((a) => document.getElementById('live').dataset.angle !== String(a), angle);
    }
    assert.ok(seen.size >= 2, `the pictures move: ${[...seen]}`);
    for (const p of programs) {
      assert.equal(await page.isVisible(`canvas[data-program=${p}]`), true);
      assert.equal(await page.isVisible(`.programs a[href="${p}.html"] img`), false, 'the still picture gives way');
    }
    assert.match(await page.textContent('p.what'), /three\s+stages of one renderer/);
    const links = await page.$$eval('a', (as) => as.map((a) => a.getAttribute('href')));
    for (const href of ['lab.html', 'how-a-frame-is-made.html', 'source.html', ...programs.map((p) => `${p}.html`)])
      assert.ok(links.includes(href), `the index links ${href}`);
    assert.deepEqual(errors, []);
    await close();
  });

  test('with less motion asked for, frame 30 stands still', async () => {
    const { page, errors, close } = await openPage(browser, site.url, { palette, reducedMotion: 'reduce' });
    await page.waitForFunction(() => document.getElementById('live').dataset.angle === '30');
    await page.waitForTimeout(300);
    assert.equal(await page.getAttribute('#live', 'data-angle'), '30');
    for (const p of programs) assert.equal(await goldenAngle(page, `canvas[data-program=${p}]`, p), 30);
    assert.deepEqual(errors, []);
    await close();
  });
});

describe('a program page', { concurrency: true }, () => {
  const stages = { wirecube: 'line-walk', facecube: 'fixed-order', cullcube: 'culling' };
  for (const program of programs) {
    test(`${program}: says what it shows, links its stage, the lab at the frame on its screen, and its source`, async () => {
      const frames = 400;
      const { page, errors, close } = await openPage(browser, `${site.url}${program}.html?frames=${frames}&refresh=0`, { palette });
      await page.waitForFunction(() => document.documentElement.dataset.state === 'ended');
      assert.ok((await page.textContent('.about')).length > 30, 'a line on what it shows');
      assert.equal(await page.getAttribute('#explain', 'href'), `how-a-frame-is-made.html#${stages[program]}`);
      assert.equal(await page.getAttribute('#source', 'href'), `source.html#programs/${program}/dessine_objet.cpp`);
      const last = (frames - 1) % 360;
      assert.equal(await page.getAttribute('#in-lab', 'href'), `lab.html?angle=${last}&paused=1`);
      assert.equal(await goldenAngle(page, '#screen', program), last, 'the screen shows that frame');
      await page.click('#in-lab');
      await page.waitForFunction((a) => document.documentElement.dataset.angle === String(a), last);
      assert.equal(await goldenAngle(page, `#${program}`, program), last, 'the lab shows the same frame');

      await page.goto(`${site.url}how-a-frame-is-made.html#${stages[program]}`);
      assert.equal(await page.locator(`#${stages[program]}`).count(), 1, 'the stage is on the walkthrough');
      await page.goto(`${site.url}source.html#programs/${program}/dessine_objet.cpp`);
      await page.waitForSelector('#file:not([hidden])');
      const file = readFileSync(`${sourceRoot}programs/${program}/dessine_objet.cpp`, 'utf8');
      assert.equal(await page.textContent('#lines'), file);
      assert.deepEqual(errors, []);
      await close();
    });
  }

  test('a key still ends the run', async () => {
    const { page, close } = await openPage(browser, `${site.url}facecube.html`);
    await page.waitForFunction(() => document.documentElement.dataset.state === 'running');
    await page.keyboard.press('x');
    await page.waitForFunction(() => document.documentElement.dataset.state === 'ended');
    const frames = Number(await page.getAttribute('html', 'data-frames'));
    assert.equal(await page.getAttribute('#in-lab', 'href'), `lab.html?angle=${(frames - 1) % 360}&paused=1`);
    await close();
  });
});

// ?refresh=display: each animation frame is a refresh, and paints the next frame of the turn;
// none is painted twice or left out, whatever the display's rate.
describe('a program page following the display', () => {
  test('?refresh=display paints one frame for every animation frame, none skipped', async () => {
    const frames = 150;
    const { page, errors, close } = await openPage(browser, null, { palette, golden: golden.wirecube });
    await page.addInitScript(() => {
      window.__frame = 0;
      const tick = () => {
        window.__frame++;
        requestAnimationFrame(tick);
      };
      requestAnimationFrame(tick);
      const put = CanvasRenderingContext2D.prototype.putImageData;
      window.__paintedIn = [];
      CanvasRenderingContext2D.prototype.putImageData = function (...args) {
        window.__paintedIn.push(window.__frame);
        return put.apply(this, args);
      };
    });
    await page.goto(`${site.url}wirecube.html?refresh=display&frames=${frames}`);
    await page.waitForFunction(() => document.documentElement.dataset.state === 'ended', null, { timeout: 20000 });
    const pictures = await page.evaluate(() => window.__painted());
    const paintedIn = await page.evaluate(() => window.__paintedIn);
    // The mode switch's blank screen and the first refresh's, then every frame in turn, the
    // last one painted by the end of the run, in the animation frame of the refresh before.
    const turn = pictures.slice(2, 2 + frames).map((p) => p.indices);
    assert.equal(pictures.length, 2 + frames);
    assert.deepEqual(turn, golden.wirecube.slice(0, frames));
    const during = paintedIn.slice(1, 1 + frames); // the refreshes'
    assert.equal(paintedIn.at(-1), paintedIn.at(-2), 'the end paints at once');
    for (let i = 1; i < during.length; i++)
      assert.equal(during[i], during[i - 1] + 1, `paintings ${i - 1} and ${i} in animation frames ${during[i - 1]} and ${during[i]}`);
    assert.deepEqual(errors, []);
    await close();
  });

  test('a refresh that is not a rate nor display is refused, saying the page takes display too', async () => {
    const { page, close } = await openPage(browser, `${site.url}facecube.html?refresh=Display`);
    await page.waitForSelector('#message.error');
    assert.equal(await page.textContent('#message'), 'refresh=\'Display\' is not valid; it takes a refresh rate in Hz from 1 to 1000 (such as 70.086), 0 for no pacing, or display for the display\'s own');
    await close();
  });
});

describe('the walkthrough page', () => {
  test('its code quotes are the lines of the files they name, as the source tree holds them', async () => {
    const { page, errors, close } = await openPage(browser, `${site.url}how-a-frame-is-made.html`);
    const quotes = await page.$$eval('pre code[data-file]', (codes) => codes.map((c) => ({
      file: c.dataset.file, first: Number(c.dataset.first), last: Number(c.dataset.last), text: c.textContent,
      caption: c.closest('figure').querySelector('figcaption').textContent,
    })));
    assert.ok(quotes.length >= 15, `${quotes.length} quotes`);
    for (const q of quotes) {
      const lines = readFileSync(`${sourceRoot}${q.file}`, 'utf8').split('\n');
      assert.equal(q.text, lines.slice(q.first - 1, q.last).join('\n') + '\n', `${q.file} lines ${q.first} to ${q.last}`);
      assert.match(q.caption, new RegExp(`^From ${q.file.replace(/[./]/g, '\\$&')}, lines? ${q.first}`));
    }
    // Each quote's caption opens the viewer at those lines, which shows the same text.
    const { file, first, last, text } = quotes.find((q) => q.last > q.first);
    await page.click(`figure.code:has(code[data-file="${file}"][data-first="${first}"]) figcaption a`);
    await page.waitForSelector('#file:not([hidden])');
    assert.equal(await page.$$eval('#lines .line.marked', (ls) => ls.map((l) => l.textContent).join('')), text);
    assert.deepEqual(errors, []);
    await close();
  });

  test('every picture shows, every stage is in the contents, every live link opens its stage in the lab', async () => {
    const { page, errors, close } = await openPage(browser, `${site.url}how-a-frame-is-made.html`);
    const pictures = await page.$$eval('img', (imgs) => Promise.all(imgs.map((img) => img.decode().then(() => img.naturalWidth, () => 0))));
    assert.ok(pictures.length >= 15 && pictures.every((w) => w > 0), `pictures: ${pictures}`);
    const contents = await page.$$eval('nav.contents a', (as) => as.map((a) => a.getAttribute('href').slice(1)));
    const stages = await page.$$eval('h2[id]', (hs) => hs.map((h) => h.id));
    assert.deepEqual(contents, stages);
    const live = await page.$$eval('p.live a', (as) => as.map((a) => a.getAttribute('href')));
    assert.ok(live.length >= stages.length, `${live.length} live links`);
    for (const href of live) {
      const query = new URLSearchParams(href.split('?')[1]);
      await page.goto(`${site.url}${href}`);
      await page.waitForFunction(() => document.documentElement.dataset.state);
      const view = await page.evaluate(() => ({
        angle: document.documentElement.dataset.angle,
        state: document.documentElement.dataset.state,
        overlays: Array.from(document.querySelectorAll('.overlays input:checked'), (i) => i.value).join(','),
        message: document.getElementById('message').textContent,
      }));
      assert.equal(view.message, '', href);
      assert.equal(view.state, query.get('paused') === '1' ? 'paused' : 'playing', href);
      if (query.get('paused') === '1') assert.equal(view.angle, query.get('angle'), href);
      assert.equal(view.overlays, query.get('overlay') ?? '', href);
    }
    assert.deepEqual(errors, []);
    await close();
  });

  test('on a phone it reads in one column: nothing wider than the screen but inside its own scroll', async () => {
    const { page, close } = await openPage(browser, `${site.url}how-a-frame-is-made.html`,
      { viewport: { width: 390, height: 844 }, isMobile: true, hasTouch: true, deviceScaleFactor: 3 });
    const widths = await page.evaluate(() => ({ page: document.documentElement.scrollWidth, screen: innerWidth }));
    assert.ok(widths.page <= widths.screen, `the page is ${widths.page} px wide on a ${widths.screen} px screen`);
    const pictures = await page.$$eval('figure.picture img', (imgs) => imgs.map((i) => i.getBoundingClientRect().right));
    assert.ok(pictures.every((r) => r <= 390), 'the pictures fit');
    await close();
  });
});

describe('the hints', () => {
  for (const [what, options, shown, hidden] of [
    ['a keyboard and mouse', {}, /Keys: Space plays and pauses/, /Touch: tap/],
    ['a touch screen', { hasTouch: true, isMobile: true, viewport: { width: 390, height: 844 } }, /Touch: tap a picture/, /Keys: Space/],
  ]) {
    test(`with ${what}, the lab and a program page speak of it`, async () => {
      const { page, close } = await openPage(browser, `${site.url}lab.html?paused=1`, options);
      const hint = await page.locator('.hint').innerText();
      assert.match(hint, shown);
      assert.doesNotMatch(hint, hidden);
      await page.goto(`${site.url}cullcube.html`);
      const program = await page.locator('#hint').innerText();
      assert.match(program, options.hasTouch ? /Tap/ : /key/);
      await close();
    });
  }
});

describe('every page', () => {
  const pages = ['index.html', 'lab.html', 'how-a-frame-is-made.html', 'source.html', '404.html',
    ...programs.map((p) => `${p}.html`)];
  test('has a description and the icon', async () => {
    const { page, errors, close } = await openPage(browser, null);
    for (const path of pages) {
      await page.goto(`${site.url}${path}`);
      const description = await page.getAttribute('meta[name=description]', 'content');
      assert.ok(description && description.length > 40, `${path}: ${description}`);
      const icon = await page.$eval('link[rel=icon]', (l) => l.href);
      const response = await fetch(icon);
      assert.equal(response.status, 200, `${path}: ${icon}`);
      assert.equal(response.headers.get('content-type'), 'image/svg+xml');
    }
    assert.deepEqual(errors, []);
    await close();
  });

  // make web's server, as a static host does, answers an address with nothing there with the
  // site's own page, and the 404 status.
  test('an address that is not there gets the page saying so', async () => {
    const server = spawn('python3', [`${sourceRoot}tools/serve.py`, process.env.CUBES_WEB_SITE],
      { stdio: ['ignore', 'pipe', 'ignore'] });
    try {
      let said = '';
      await new Promise((resolve, reject) => {
        server.stdout.on('data', (chunk) => (said += chunk).includes('\n') && resolve());
        server.on('exit', () => reject(new Error(`the server ended: ${said}`)));
      });
      const url = said.match(/ at (http:\/\/127\.0\.0\.1:\d+\/) /)[1];
      for (const missing of ['no-such-page.html', 'deep/er/still.html', 'lab.htm']) {
        const response = await fetch(`${url}${missing}`);
        assert.equal(response.status, 404);
        assert.match(await response.text(), /<h1>No page here<\/h1>/);
      }
      const { page, errors, close } = await openPage(browser, `${url}deep/er/still.html`);
      assert.equal(await page.title(), 'No page here · cubes');
      await page.click('text=the lab');
      await page.waitForFunction(() => document.documentElement.dataset.state);
      assert.deepEqual(errors, []);
      await close();
    } finally {
      server.kill();
    }
  });
});
