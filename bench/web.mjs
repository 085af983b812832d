// make bench, the web build: the CPU that headless Chromium spends on a program's page while it
// runs paced, against the floor of a page that only paints a fixed 320x200 canvas at the same
// rate and size, both measured in the same run, one page at a time; and the lab's against the
// index's, the two at the same time, each in a browser of its own. Every process of a browser
// is counted.
// Usage: node bench/web.mjs SITE_FOLDER [MISSED_FILE]
// The status: 0 when every page met its target, 3 when one missed (each miss appended to
// MISSED_FILE, one a line, when it is given), 1 when the pages could not be measured.
import { appendFileSync, readFileSync, readdirSync } from 'node:fs';

import { launchBrowser, programs, serveSite, vgaRefreshHz } from '../tests/platform/web/support.mjs';

const seconds = 6; // a page's CPU varies by a few points from second to second
const warmUpMs = 1000;
const labRounds = 5;
// The program's own work (drawing, the palette look-up, the waits) on top of the painting that
// any page showing a 320x200 picture at this rate pays anyway, in % of one core.
const targetAboveFloor = 5;

// The floor: the program page's layout and style, the same refresh schedule, a fixed picture.
const floorPage = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><link rel="icon" href="data:,">
<link rel="stylesheet" href="style.css"></head>
<body class="program"><main id="stage"><canvas id="screen" width="320" height="200"></canvas></main>
<footer>floor</footer>
<script>
const canvas = document.getElementById('screen');
const query = new URLSearchParams(location.search);
canvas.style.width = query.get('width') + 'px';
canvas.style.height = query.get('height') + 'px';
const context = canvas.getContext('2d', { alpha: false });
const picture = context.createImageData(320, 200);
for (let i = 0; i < picture.data.length; i += 4) picture.data.set([85, 85, 85, 255], i);
const period = 1000 / Number(query.get('hz'));
const origin = performance.now();
let next = 1;
function wait() {
  const left = origin + next * period - performance.now();
  if (left > 0) return setTimeout(wait, Math.ceil(left));
  next = Math.floor((performance.now() - origin) / period) + 1;
  requestAnimationFrame(() => context.putImageData(picture, 0, 0));
  wait();
}
wait();
document.documentElement.dataset.state = 'running';
</script></body></html>`;

const ticksPerSecond = 100; // USER_HZ

function parentsByPid() {
  const parents = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'latin1');
      parents.set(Number(name), Number(stat.slice(stat.lastIndexOf(')') + 2).split(' ')[1]));
    } catch {} // gone meanwhile
  }
  return parents;
}

function processTree(root) {
  const parents = parentsByPid();
  const tree = new Set([root]);
  for (let grown = true; grown;) {
    grown = false;
    for (const [pid, parent] of parents)
      if (tree.has(parent) && !tree.has(pid)) tree.add(pid), (grown = true);
  }
  return tree;
}

// The CPU ticks (user and system) of root and of every process it started.
function cpuTicks(root) {
  const ticks = new Map();
  for (const pid of processTree(root)) {
    try {
      const stat = readFileSync(`/proc/${pid}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks.set(pid, Number(fields[11]) + Number(fields[12])); // utime, stime
    } catch {} // gone meanwhile
  }
  return ticks;
}

// CPU seconds spent since the sample was taken, by the processes alive now.
function cpuSince(root, sample) {
  let ticks = 0;
  for (const [pid, now] of cpuTicks(root)) ticks += now - (sample.get(pid) ?? 0);
  return ticks / ticksPerSecond;
}

// The size at which the program page shows its canvas.
async function shownSize(browser, url) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const tab = await context.newPage();
  await tab.goto(url + '?frames=1');
  await tab.waitForFunction(() => document.documentElement.dataset.state === 'ended');
  const box = await tab.evaluate(() => document.getElementById('screen').getBoundingClientRect().toJSON());
  await context.close();
  return { width: box.width, height: box.height };
}

// The page's CPU once it shows the state running (or once the expression ready holds), with
// the animation frames of the measure counted, and the degrees the page turned meanwhile.
const running = 'document.documentElement.dataset.state === "running"';
async function measure(browser, url, ready = running, counting = false) {
  const context = await browser.newContext({ viewport: { width: 800, height: 600 } });
  const page = await context.newPage();
  if (counting) await page.addInitScript(() => {
    window.__frames = 0;
    window.__painted = 0;
    const count = () => (window.__frames++, requestAnimationFrame(count));
    requestAnimationFrame(count);
    document.addEventListener('DOMContentLoaded', () => new MutationObserver((records) => (window.__painted += records.length))
      .observe(document.documentElement, { attributes: true, attributeFilter: ['data-angle'] }));
  });
  await page.goto(url);
  await page.waitForFunction(ready);
  await page.waitForTimeout(warmUpMs);
  const counted = () => page.evaluate(() => [window.__frames, window.__painted]);
  const before = await counted();
  const sample = cpuTicks(browser.pid);
  const start = performance.now();
  await page.waitForTimeout(seconds * 1000);
  const cpu = cpuSince(browser.pid, sample);
  const elapsed = (performance.now() - start) / 1000;
  const after = await counted();
  const state = await page.evaluate(() => document.documentElement.dataset.state);
  const still = await page.evaluate(ready);
  await context.close();
  if (!still) throw new Error(`${url}: the page stopped (${state})`);
  return { percent: (100 * cpu) / elapsed, frames: after[0] - before[0], turned: after[1] - before[1] };
}

const percent = (v) => `${v.toFixed(1)} %`;

// The same table as the rest of make bench: padded columns, a title row.
function printTable(title, rows) {
  const head = ['figure', 'value', 'against', 'ratio', 'target'];
  const widths = head.map((h, c) => Math.max(h.length, ...rows.map((r) => r[c].length)));
  const line = (cells) => `| ${cells.map((t, c) => t.padEnd(widths[c])).join(' | ')} |`;
  console.log(line(head));
  console.log(line(widths.map((w) => '-'.repeat(w))));
  console.log(line([`**${title}**`, '', '', '', '']));
  for (const r of rows) console.log(line(r));
}

const site = await serveSite(process.argv[2], { '/floor.html': floorPage });
// Each browser runs as a child of this script: the one that appears as it is launched, and
// every process under that one, are the browser's.
const children = () => new Set([...parentsByPid()].filter(([, parent]) => parent === process.pid).map(([pid]) => pid));
async function launchOwn() {
  const before = children();
  const launched = await launchBrowser();
  const pids = [...children()].filter((pid) => !before.has(pid));
  if (pids.length !== 1) {
    await launched.close();
    throw new Error(`the browser's process is not to be told apart (${pids.length} new processes)`);
  }
  return { launched, pid: pids[0], newContext: (o) => launched.newContext(o) };
}
const browser = await launchOwn();
const beside = await launchOwn().catch(async (failure) => {
  await browser.launched.close();
  throw failure;
});
try {
  process.stderr.write(`web bench: measuring (about ${(2 * programs.length + 2 + 2 * labRounds) * (seconds + 2)} s)...\n`);
  // Each program between two floors, so that a change in the machine's load shows in both.
  const size = await shownSize(browser, `${site.url}${programs[0]}.html`);
  const floorUrl = `${site.url}floor.html?hz=${vgaRefreshHz}&width=${size.width}&height=${size.height}`;
  const floors = [(await measure(browser, floorUrl)).percent];
  const rows = [];
  for (const program of programs) {
    const { percent: p } = await measure(browser, `${site.url}${program}.html`);
    floors.push((await measure(browser, floorUrl)).percent);
    rows.push([program, p, (floors.at(-1) + floors.at(-2)) / 2]);
  }
  const floor = floors.reduce((a, b) => a + b) / floors.length;
  const missed = []; // the programs, and their line for MISSED_FILE
  const missedLines = [];
  const table = [['floor: a fixed 320x200 canvas painted each refresh', percent(floor),
    `runs: ${floors.map((f) => f.toFixed(1)).join(', ')}`, '', '']];
  for (const [program, p, around] of rows) {
    const above = p - around;
    const points = `${above >= 0 ? '+' : ''}${above.toFixed(1)} points`;
    if (above > targetAboveFloor) {
      missed.push(program);
      missedLines.push(`Web page CPU, paced: ${program}.html: ${points} above the floor, ` +
        `target at most +${targetAboveFloor} points`);
    }
    table.push([`${program}.html, paced: ${points}`, percent(p), `floor ${percent(around)}`,
      `${(p / around).toFixed(2)}x`, `at most +${targetAboveFloor} points${above > targetAboveFloor ? ' (missed)' : ''}`]);
  }
  console.log(`\nThe web build in headless Chromium (software compositing), paced at ${vgaRefreshHz} Hz, ` +
    `canvas shown at ${size.width}x${size.height}; the CPU of all the browser's processes, % of one core, ` +
    `each program between two runs of the floor.\n`);
  printTable('Web page CPU, paced', table);

  // The lab at the display's rate, a degree every animation frame, against the index showing
  // the same three pictures: both at once, each in a browser of its own, so that a change in
  // the machine's speed (on a shared machine, from one second to the next) shows in both; a few
  // rounds, each on fresh pages, the middle ratio taken. With every overlay on, every animation
  // frame is painted too (the angles painted against the frames counted).
  const indexLive = 'document.getElementById("live").dataset.angle !== undefined';
  const labRows = [];
  for (const [what, overlays, most] of [['no overlay', '', 1.5], ['every overlay', '&overlay=vertices,edges,magnifier,spans,order,facing,numbers', 3]]) {
    const runs = [];
    for (let round = 0; round < labRounds; round++) {
      const [lab, index] = await Promise.all([
        measure(browser, `${site.url}lab.html?angle=0&speed=display${overlays}`, 'document.documentElement.dataset.state === "playing"', true),
        measure(beside, `${site.url}index.html`, indexLive),
      ]);
      runs.push({ lab, index, ratio: lab.percent / index.percent });
    }
    const middle = [...runs].sort((a, b) => a.ratio - b.ratio)[runs.length >> 1];
    const ratio = middle.ratio;
    const short = runs.find((r) => r.lab.turned < r.lab.frames - 2); // the frames counted at each end may fall either side
    const { lab } = short ?? middle;
    const painted = `${lab.turned} of ${lab.frames} animation frames painted`;
    if (ratio > most || short) {
      missedLines.push(`Web lab CPU, speed=display, ${what}: ${ratio.toFixed(2)}x the index, target at most ${most}x; ${painted}`);
    }
    labRows.push([`lab.html, ${what}: ${painted}`, percent(middle.lab.percent), `index ${percent(middle.index.percent)}`, `${ratio.toFixed(2)}x`,
      `at most ${most}x, every frame painted${ratio > most || short ? ' (missed)' : ''}`]);
    labRows.push([`rounds: ${runs.map((r) => `${r.ratio.toFixed(2)}x`).join(', ')}`, '', '', '', '']);
  }
  console.log(`\nThe lab at speed=display against the index at the same time, each in a browser of its own; ` +
    `the middle of ${labRounds} rounds.\n`);
  printTable('Web lab CPU', labRows);
  if (missedLines.length) {
    console.log(`\nMissed:\n${missedLines.map((l) => `- ${l}`).join('\n')}`);
    if (process.argv[3]) appendFileSync(process.argv[3], missedLines.map((l) => `${l}\n`).join(''));
    process.exitCode = 3;
  }
} finally {
  await browser.launched.close();
  await beside.launched.close();
  site.close();
}
