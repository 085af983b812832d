// The web build's refresh schedule in headless Chromium. A run of its own (ctest runs it alone):
// a page late for its refreshes on a loaded machine shows only the latest of them, and so takes
// longer than the schedule on its own.
import assert from 'node:assert/strict';
import { after, before, describe, test } from 'node:test';

import {
  fingerprint, linuxFrames, openPage, painted, publishedPalette, setUp, states, tearDown,
  vgaRefreshHz, waitForState,
} from './support.mjs';

let browser, site, reference, blank;

before(async () => {
  const palette = publishedPalette();
  blank = fingerprint(new Uint8Array(320 * 200), palette);
  ({ browser, site } = await setUp(async () => {
    reference = (await linuxFrames('facecube', 140)).map((f) => fingerprint(f, palette));
  }));
});

after(tearDown);

// What this machine lets a page do, now: n reads on a grid of period ms, each sleeping to the
// next refresh's deadline as well as a page can (a timer set from a message task, the last
// milliseconds waited through message tasks, so that no timer clamping applies), a late wake
// seeing the latest refresh. A loaded machine wakes pages late and so makes this longer; the
// page under test is held to it, not to an idle machine's grid.
async function floor(n, period) {
  const { page, close } = await openPage(browser);
  const elapsed = await page.evaluate(([n, period]) => new Promise((resolve) => {
    const channel = new MessageChannel();
    let after = null;
    channel.port1.onmessage = () => after();
    const task = (then) => { after = then; channel.port2.postMessage(0); };
    const origin = performance.now();
    let next = 1, reads = 0;
    const sleep = () => {
      const left = origin + next * period - performance.now();
      if (left <= 0) {
        next = Math.max(next + 1, Math.floor((performance.now() - origin) / period) + 1);
        if (++reads === n) resolve(performance.now() - origin);
        else task(sleep);
      } else if (left > 2) setTimeout(task, Math.floor(left - 2), sleep);
      else task(sleep);
    };
    task(sleep);
  }), [n, period]);
  await close();
  return elapsed;
}

// What this machine lets the page's own work cost, now: the same frames unpaced, one after the
// other with no sleep (each read a message task), in milliseconds from 'running' to 'ended'.
async function work(url) {
  const { page, close } = await openPage(browser, url, { paints: false });
  await waitForState(page, 'ended');
  const [running, ended] = await states(page);
  await close();
  return ended.at - running.at;
}

describe('pacing', () => {
  const period = 1000 / vgaRefreshHz;
  const frames = 140;

  // Every run must be on time or late, never early. A page that a loaded machine holds up misses
  // refreshes and takes longer, which says nothing of the schedule: each run is held to what the
  // machine allowed a page just before (floor), with room for the page's own drawing and
  // painting; such a run is made again, and one of three must keep to the schedule.
  test('140 frames take 2.0 s at the default rate, never less', async () => {
    const runs = [];
    for (let attempt = 0; attempt < 3; attempt++) {
      const allowed = Math.max(frames * period, await floor(frames, period));
      const { page, close } = await openPage(browser, `${site.url}wirecube.html?frames=${frames}`);
      await waitForState(page, 'ended');
      const [running, ended] = await states(page);
      assert.equal(await page.getAttribute('html', 'data-frames'), String(frames));
      await close();
      const elapsed = ended.at - running.at;
      // 'running' is set just before the schedule's origin is taken; the page's clock counts in
      // coarse steps (a tenth of a millisecond, with jitter), hence a millisecond of slack.
      assert.ok(elapsed >= frames * period - 1, `${elapsed} ms is early`);
      runs.push(`${elapsed.toFixed(1)} (the machine allowing ${allowed.toFixed(1)})`);
      if (elapsed <= 1.05 * allowed) return;
    }
    assert.fail(`${frames} frames took ${runs.join(', ')} ms, not ${(frames * period).toFixed(1)}: ` +
      'the schedule is slow');
  });

  // Timers set from a timer's callback wait 4 ms at least once nested five deep: a page whose
  // sleeps were all timers would hold no more than 250 Hz, whatever the schedule asked. Its
  // pictures are not read back, which would cost the page's thread more than a refresh. A paced
  // run is held to the longer of 1.0 s and what the machine allowed a page sleeping well just
  // before (floor), with a margin, plus what the same 1000 frames cost unpaced just before
  // (work): at 1000 Hz a frame's work is a good part of a refresh, and on a loaded machine more,
  // so that a page doing both can take as long as the two. A loaded machine widens the bound only
  // by what it truly costs a page, where timers held to 4 ms would take 4 s and more. As above,
  // one of three runs must keep to the schedule.
  test('1000 Hz is held: 1000 frames take 1.0 s, never less', async () => {
    const runs = [];
    const url = `${site.url}wirecube.html?frames=1000`;
    for (let attempt = 0; attempt < 3; attempt++) {
      const allowed = 1.15 * Math.max(1000, await floor(1000, 1)) + await work(`${url}&refresh=0`);
      const { page, close } = await openPage(browser, `${url}&refresh=1000`, { paints: false });
      await waitForState(page, 'ended');
      const [running, ended] = await states(page);
      assert.equal(await page.getAttribute('html', 'data-frames'), '1000');
      await close();
      const elapsed = ended.at - running.at;
      assert.ok(elapsed >= 1000 - 1, `${elapsed} ms is early`);
      runs.push(`${elapsed.toFixed(1)} (the machine allowing ${allowed.toFixed(1)})`);
      // Each hold-up of the page's thread longer than a millisecond loses a refresh: a loaded
      // machine costs some, where timers held to 4 ms would take four times as long or more.
      if (elapsed <= allowed) return;
    }
    assert.fail(`1000 frames took ${runs.join(', ')} ms, not 1000: the page does not hold 1000 Hz`);
  });

  // The page itself is busy for a second, 300 ms into the run by its own clock, wherever the test
  // is meanwhile; the judgement is made on the page's own times of that second and of the run.
  test('refreshes missed while the page was busy are not made up for', async () => {
    const busyMs = 1000;
    const { page, close } = await openPage(browser);
    await page.addInitScript((ms) => {
      new MutationObserver((_, observer) => {
        if (document.documentElement.dataset.state !== 'running') return;
        observer.disconnect();
        setTimeout(() => {
          const start = performance.now();
          while (performance.now() < start + ms);
          window.__busy = { start, end: performance.now() };
        }, 300);
      }).observe(document, { subtree: true, attributes: true, attributeFilter: ['data-state'] });
    }, busyMs);
    await page.goto(`${site.url}facecube.html?frames=${frames}`);
    await waitForState(page, 'ended');
    const [running, ended] = await states(page);
    const busy = await page.evaluate(() => window.__busy);
    assert.ok(busy && busy.end < ended.at, `busy ${JSON.stringify(busy)}, the run ended at ${ended.at}`);
    // The program sees at most one refresh a read, each no earlier than the schedule's: r reads
    // before the page is busy, r <= latest(busy.start). Once free, it sees the latest refresh
    // at once, latest(busy.end), and waits for each one after it: the last of the 140 reads is
    // no earlier than refresh latest(busy.end) + (140 - r - 1). Refreshes made up for would come
    // faster. The schedule's origin is taken just after 'running' is set, within a millisecond:
    // the bound is the least of those it may be.
    let bound = Infinity;
    for (let origin = running.at; origin <= running.at + 1; origin += 0.01) {
      const latest = (time) => Math.floor((time - origin) / period);
      bound = Math.min(bound, origin + (latest(busy.end) - latest(busy.start) + frames - 1) * period);
    }
    assert.ok(ended.at >= bound - 1, `the run ended at ${ended.at - running.at} ms, ` +
      `${(bound - ended.at).toFixed(1)} ms before the schedule allows`);
    // The picture stayed that of the frames presented, in order, one frame a refresh seen.
    const hashes = (await painted(page)).map((p) => p.hash).filter((h) => h !== blank);
    let at = 0;
    for (const hash of hashes) {
      at = reference.indexOf(hash, at);
      assert.ok(at >= 0, 'a painted picture out of order or not presented');
    }
    await close();
  });
});
