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

describe('pacing', () => {
  const period = 1000 / vgaRefreshHz;

  test('140 frames take 2.0 s at the default rate, never less', async () => {
    const { page, close } = await openPage(browser, `${site.url}wirecube.html?frames=140`);
    await waitForState(page, 'ended');
    const [running, ended] = await states(page);
    const elapsed = ended.at - running.at;
    // 'running' is set just before the schedule's origin is taken; the page's clock counts in
    // coarse steps (a tenth of a millisecond, with jitter), hence a millisecond of slack.
    assert.ok(elapsed >= 140 * period - 1, `${elapsed} ms is early`);
    assert.ok(Math.abs(elapsed - 140 * period) <= 0.02 * 140 * period, `${elapsed} ms`);
    assert.equal(await page.getAttribute('html', 'data-frames'), '140');
    await close();
  });

  test('refreshes missed while the page was busy are not made up for', async () => {
    const { page, close } = await openPage(browser, `${site.url}facecube.html?frames=140`);
    await waitForState(page, 'running');
    await page.waitForTimeout(300);
    const busyMs = 1000;
    await page.evaluate((ms) => { for (const end = performance.now() + ms; performance.now() < end;); }, busyMs);
    await waitForState(page, 'ended');
    const [running, ended] = await states(page);
    // About 70 refreshes went by while the program waited; it saw only the latest of them.
    const lost = Math.floor(busyMs / period) - 1;
    assert.ok(ended.at - running.at >= (140 + lost) * period - 1, `${ended.at - running.at} ms`);
    // The picture stayed that of the frames presented, in order, one frame a refresh seen.
    const hashes = (await painted(page)).map((p) => p.hash).filter((h) => h !== blank);
    const expected = reference;
    let at = 0;
    for (const hash of hashes) {
      at = expected.indexOf(hash, at);
      assert.ok(at >= 0, 'a painted picture out of order or not presented');
    }
    await close();
  });
});

