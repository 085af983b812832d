// What the browser tests share: the site served on this machine, the Linux build's frames to
// judge the pages by, and a page that keeps a fingerprint of every picture painted on it.
import { execFile } from 'node:child_process';
import { createHash } from 'node:crypto';
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { promisify } from 'node:util';

export const programs = ['wirecube', 'facecube', 'cullcube'];
export const frameBytes = 320 * 200;
export const vgaRefreshHz = 70.086;

const buildDir = process.env.CUBES_BUILD_DIR;
const siteDir = process.env.CUBES_WEB_SITE;

const types = {
  '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
  '.wasm': 'application/wasm', '.png': 'image/png',
};

export { chromium } from 'playwright-core';

// Serves the site folder on 127.0.0.1, on a free port, with extra pages by path if given;
// resolves to its address.
export async function serveSite(folder = siteDir, extra = {}) {
  if (!folder) throw new Error('CUBES_WEB_SITE must name the site folder (make web-site builds it)');
  readFileSync(join(folder, 'index.html')); // a missing site fails here, plainly
  const server = createServer(async (request, response) => {
    const path = normalize(decodeURIComponent(new URL(request.url, 'http://x').pathname));
    try {
      const body = extra[path] ?? await readFile(join(folder, path === '/' ? 'index.html' : path));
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

// The palette of the Linux build, as its PNG recorder writes it (PLTE, 3 bytes an entry).
export async function linuxPalette() {
  const file = join(scratch, 'palette.png');
  const run = await runLinux('wirecube', { CUBES_FRAMES: '1', CUBES_REFRESH: '0', CUBES_RECORD: file });
  if (run.status !== 0) throw new Error(run.stderr);
  const png = readFileSync(file);
  for (let at = 8; at < png.length;) {
    const length = png.readUInt32BE(at);
    if (png.toString('latin1', at + 4, at + 8) === 'PLTE') return png.subarray(at + 8, at + 8 + length);
    at += 12 + length;
  }
  throw new Error('the PNG recording has no palette');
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

// Every putImageData on the page is followed by a read of the whole canvas, fingerprinted: the
// pictures as painted, in order, with the time of each. The times of data-state changes too.
function watchPainting() {
  const painted = [];
  const put = CanvasRenderingContext2D.prototype.putImageData;
  CanvasRenderingContext2D.prototype.putImageData = function (...args) {
    put.apply(this, args);
    const { width, height } = this.canvas;
    const at = performance.now();
    painted.push(crypto.subtle.digest('SHA-256', this.getImageData(0, 0, width, height).data)
      .then((d) => ({ at, hash: Array.from(new Uint8Array(d), (b) => b.toString(16).padStart(2, '0')).join('') })));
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
// new renderer). errors gathers what the page threw.
export async function openPage(browser, url, options = {}) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 }, ...options });
  const page = await context.newPage();
  await page.addInitScript(watchPainting);
  const errors = [];
  page.on('pageerror', (error) => errors.push(error.message));
  if (url) await page.goto(url);
  return { page, errors, close: () => context.close() };
}

export const painted = (page) => page.evaluate(() => window.__painted());
export const states = (page) => page.evaluate(() => window.__states);
export const waitForState = (page, state, timeout = 20000) =>
  page.waitForFunction((s) => document.documentElement.dataset.state === s, state, { timeout });
