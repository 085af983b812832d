// What the browser tests share: the site served on this machine, the golden digests, the Linux
// build's frames and the published palette to judge the pages by, and a page that keeps a
// fingerprint of every picture painted on it.
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { promisify } from 'node:util';

import { chromium } from 'playwright-core';

export const programs = ['wirecube', 'facecube', 'cullcube'];
export const frameBytes = 320 * 200;
export const vgaRefreshHz = 70.086;

const buildDir = process.env.CUBES_BUILD_DIR;
const siteDir = process.env.CUBES_WEB_SITE;

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png', '.svg': 'image/svg+xml', '.txt': 'text/plain',
};

// Debian's Chromium, or the one CUBES_CHROMIUM names (bench/web.mjs launches its own too).
export async function launchBrowser() {
  const executablePath = process.env.CUBES_CHROMIUM || '/usr/bin/chromium';
  try {
    return await chromium.launch({ executablePath });
  } catch (failure) {
    throw new Error(`Chromium (${executablePath}) did not start: ${failure.message.split('\n')[0]}` +
      ' (tools/deps.sh test installs it; CUBES_CHROMIUM names another)');
  }
}

// What a test file's setup has opened, closed by tearDown in the opposite order.
const opened = [];

// The setup of a test file: the site served on this machine and headless Chromium, with
// whatever else the file needs (prepare) done meanwhile. The plain checks come first, so that a
// site not built stops the file before Chromium starts; a setup that fails closes whatever it
// opened and fails with one line saying what is missing, instead of leaving Chromium open (and
// the test running) until ctest's time is up.
export async function setUp(prepare = async () => {}) {
  try {
    const site = await serveSite();
    opened.push(() => site.close());
    const [launched, prepared] = await Promise.allSettled([launchBrowser(), prepare()]);
    if (launched.status === 'fulfilled') opened.push(() => launched.value.close());
    for (const outcome of [launched, prepared]) if (outcome.status === 'rejected') throw outcome.reason;
    return { browser: launched.value, site };
  } catch (failure) {
    await tearDown();
    throw new Error(`setup failed: ${failure.message}`, { cause: failure });
  }
}

// Closes what setUp opened; for the file's after hook, and run by setUp itself when it fails.
export async function tearDown() {
  while (opened.length) await opened.pop()();
}

// Serves the site folder on 127.0.0.1, on a free port, with extra pages by path if given (a
// path given as null is missing); resolves to its address.
export async function serveSite(folder = siteDir, extra = {}) {
  if (!folder) throw new Error('CUBES_WEB_SITE must name the site folder (make web-site builds it)');
  if (!existsSync(join(folder, 'index.html')))
    throw new Error(`the site is not built: ${join(folder, 'index.html')} is missing (make web-site builds it)`);
  const server = createServer(async (request, response) => {
    let path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    if (path.endsWith('/')) path += 'index.html';
    try {
      if (Object.hasOwn(extra, path) && extra[path] === null) throw new Error('missing');
      const body = extra[path] ?? await readFile(join(folder, path));
      response.writeHead(200, { 'Content-Type': types[extname(path)] || 'application/octet-stream' });
      response.end(body);
    } catch {
      response.writeHead(404).end();
    }
  });
  await new Promise((resolve) => server.listen(0, '127.0.0.1', resolve));
  return { url: `http://127.0.0.1:${server.address().port}/`, close: () => server.close() };
}

// Runs a Linux build of a program without a display, with the given settings.
async function runLinux(program, settings) {
  if (!buildDir) throw new Error('CUBES_BUILD_DIR must name the Linux build');
  if (!existsSync(join(buildDir, program)))
    throw new Error(`the Linux build has no ${program}: ${join(buildDir, program)} is missing (make builds it)`);
  const env = Object.fromEntries(Object.entries(process.env)
    .filter(([name]) => !name.startsWith('CUBES_') && name !== 'DISPLAY' && name !== 'WAYLAND_DISPLAY'));
  Object.assign(env, { CUBES_DISPLAY: 'none' }, settings);
  try {
    const { stderr } = await promisify(execFile)(join(buildDir, program), [], { env, encoding: 'buffer' });
    return { status: 0, stderr: stderr.toString('latin1') };
  } catch (failure) {
    if (typeof failure.code !== 'number') throw failure;
    return { status: failure.code, stderr: failure.stderr.toString('latin1') };
  }
}

const scratch = mkdtempSync(join(tmpdir(), 'cubes-web-'));
process.on('exit', () => rmSync(scratch, { recursive: true, force: true }));

// The n frames the Linux build presents, each 64000 palette indices.
export async function linuxFrames(program, n) {
  const file = join(scratch, `${program}-${n}.raw`);
  const run = await runLinux(program, { CUBES_FRAMES: String(n), CUBES_REFRESH: '0', CUBES_RECORD: file });
  if (run.status !== 0) throw new Error(`${program}: ${run.stderr}`);
  const raw = readFileSync(file);
  if (raw.length !== n * frameBytes) throw new Error(`${program} recorded ${raw.length} bytes`);
  return Array.from({ length: n }, (_, i) => raw.subarray(i * frameBytes, (i + 1) * frameBytes));
}

// The default VGA palette as the tests hold the product's to (tests/support/published_palette.h,
// in the DAC's 6-bit values), widened to 8 bits as a picture holds it: 3 bytes an entry.
export function publishedPalette() {
  const file = new URL('../../support/published_palette.h', import.meta.url);
  const header = readFileSync(file, 'latin1');
  const table = header.slice(header.indexOf('published_vga_palette ='));
  const hexByte = '0x([0-9A-Fa-f]{2})';
  const entries = [...table.matchAll(new RegExp(`\\{${hexByte}, ${hexByte}, ${hexByte}\\}`, 'g'))];
  if (entries.length !== 256) throw new Error(`${file.pathname}: ${entries.length} palette entries, not 256`);
  const widened = (v) => (v << 2) | (v >> 4);
  return Uint8Array.from(entries.flatMap((m) => m.slice(1, 4).map((h) => widened(parseInt(h, 16)))));
}

// The one line the Linux build gives for a setting, without the program's name before it.
export async function linuxRefusal(variable, value) {
  const run = await runLinux('wirecube', { CUBES_FRAMES: '0', [variable]: value });
  if (run.status !== 2) throw new Error(`${variable}=${value}: exit status ${run.status}`);
  return run.stderr.trimEnd().replace(/^wirecube: /, '');
}

// A frame's fingerprint as a canvas holds it: RGBA through the palette, opaque.
export function fingerprint(indices, palette) {
  const colours = new Uint32Array(256);
  const bytes = new Uint8Array(colours.buffer);
  for (let i = 0; i < 256; i++) bytes.set([...palette.subarray(3 * i, 3 * i + 3), 255], 4 * i);
  const rgba = new Uint32Array(indices.length);
  for (let i = 0; i < indices.length; i++) rgba[i] = colours[indices[i]];
  return createHash('sha256').update(new Uint8Array(rgba.buffer)).digest('hex');
}

// The golden digests of a program's full turn (tests/golden/<program>.sha256: one SHA-256 of
// 64000 palette indices a line, frame 0 first, '#' lines are comments).
export function goldenDigests(program) {
  const file = new URL(`../../golden/${program}.sha256`, import.meta.url);
  const digests = readFileSync(file, 'latin1').split('\n').filter((l) => l && !l.startsWith('#'));
  if (digests.length !== 360 || !digests.every((d) => /^[0-9a-f]{64}$/.test(d)))
    throw new Error(`${file.pathname}: not 360 lowercase SHA-256 digests`);
  return digests;
}

// In the page: window.__indexDigest(pixels, wanted), a picture (a canvas's pixels, one RGBA
// word each) read back into palette indices and fingerprinted. The default palette gives some
// colours to several indices (black to 0, 16 and 248-255; white to 15 and 31), so the picture's
// colours are tried as each of their indices in turn, one index a colour throughout the picture,
// until the indices have one of the digests wanted (a Set of golden digests): then those indices
// are a golden frame, and its colours are what the canvas shows. Without a match, the digest of
// the first try; '?' for a colour in no entry.
function indexReader(palette) {
  const hex = (d) => Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, '0')).join('');
  const indicesOf = new Map(); // canvas pixel -> the palette indices that show it, lowest first
  const bytes = new Uint8Array(4), word = new Uint32Array(bytes.buffer);
  for (let i = 0; i < 256; i++) {
    bytes.set([palette[3 * i], palette[3 * i + 1], palette[3 * i + 2], 255]);
    if (!indicesOf.has(word[0])) indicesOf.set(word[0], []);
    indicesOf.get(word[0]).push(i);
  }
  // A bound on the tries for a picture whose colours are no frame's, should the palette have
  // more shared colours than the default one (whose pictures take at most 20).
  const mostTries = 4096;
  window.__indexDigest = async (pixels, wanted) => {
    const colourOf = new Uint8Array(pixels.length); // the pixel's colour, numbered as first seen
    const colours = new Map();
    for (let i = 0; i < pixels.length; i++) {
      let c = colours.get(pixels[i]);
      if (c === undefined) {
        if (!indicesOf.has(pixels[i])) return '?';
        colours.set(pixels[i], (c = colours.size));
      }
      colourOf[i] = c;
    }
    const choices = Array.from(colours.keys(), (pixel) => indicesOf.get(pixel));
    const chosen = choices.map(() => 0);
    const indices = new Uint8Array(pixels.length);
    let first = null;
    for (let tries = 0; tries < mostTries; tries++) {
      const index = chosen.map((k, c) => choices[c][k]);
      for (let i = 0; i < pixels.length; i++) indices[i] = index[colourOf[i]];
      const digest = hex(await crypto.subtle.digest('SHA-256', indices));
      if (wanted.has(digest)) return digest;
      first ??= digest;
      let c = 0;
      while (c < chosen.length && ++chosen[c] === choices[c].length) chosen[c++] = 0;
      if (c === chosen.length) break;
    }
    return first;
  };
}

// Every putImageData on the page is followed by a read of the whole canvas, fingerprinted: the
// pictures as painted, in order, with the time of each. The times of data-state changes too.
// Given the golden digests, each picture is also read back into palette indices
// (window.__indexDigest) and matched to them.
function watchPainting({ golden, paints }) {
  const hex = (d) => Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, '0')).join('');
  const wanted = golden && new Set(golden);
  const painted = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  if (paints) CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    const { width, height } = this.canvas;
    const at = performance.now();
    const rgba = this.getImageData(0, 0, width, height).data;
    const indices = wanted && window.__indexDigest(new Uint32Array(rgba.buffer), wanted);
    painted.push(Promise.all([crypto.subtle.digest('SHA-256', rgba), indices])
      .then(([d, indices]) => ({ at, hash: hex(d), indices })));
  };
  window.__painted = () => Promise.all(painted);
  // The time a state is set, not the later time an observer would hear of it: the page sets
  // 'running' just before its first refresh, and the program draws its first frame meanwhile.
  const states = [];
  const dataset = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'dataset').get;
  Object.defineProperty(HTMLElement.prototype, 'dataset', {
    configurable: true,
    get() {
      const map = dataset.call(this);
      if (this !== document.documentElement) return map;
      return new Proxy(map, {
        set(target, key, value) {
          target[key] = value;
          if (key === 'state') states.push({ state: String(value), at: performance.now() });
          return true;
        },
      });
    },
  });
  window.__states = states;
}

// A page of its own, going to url when one is given (goto again for more: a new page costs a
// new renderer). Given a palette, the page can read its pictures back into its indices
// (window.__indexDigest); given golden digests as well, every picture painted is read back and
// matched to them. With paints false, the paintings are not watched at all (the reading costs
// the page's thread time that a fast schedule cannot spare). errors gathers what the page threw.
export async function openPage(browser, url,
  { palette = null, golden = null, paints = true, ...options } = {}) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, ...options });
  const page = await context.newPage();
  if (palette) await page.addInitScript(indexReader, Array.from(palette));
  await page.addInitScript(watchPainting, { golden: palette && golden, paints });
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (url) await page.goto(url);
  return { page, errors, close: () => context.close() };
}

export const painted = (page) => page.evaluate(() => window.__painted());
export const states = (page) => page.evaluate(() => window.__states);
export const waitForState = (page, state, timeout = 20000) =>
  page.waitForFunction((s) => document.documentElement.dataset.state === s, state, { timeout });
