// The whole show in the web page, in headless Chromium on the page's real
// clock with sound, and what it cost:
//   - the share of refreshes whose wasm work took under 4 ms (the work of one
//     animation frame counted whole for every refresh it handed out, and
//     shared among them);
//   - refreshes doubled (an animation frame whose picture did not move on
//     although a refresh started in its step) and dropped (frames the browser
//     missed: steps over 1.5 times the usual one, and pictures that jumped by
//     more refreshes than the page's step holds);
//   - the download size of the page's folder.
//
//   node bench/web/page_bench.mjs PAGE_DIR [STATS.json]
//
// STATS.json, when named, receives the page's raw figures (kelpoStats()).
import { readdirSync, statSync, writeFileSync } from "node:fs";
import { join } from "node:path";

import { serve } from "../../scripts/serve-web.mjs";
import { Browser } from "../../tests/web/browser.mjs";

const [pageDir, statsFile] = process.argv.slice(2);
if (!pageDir) {
  console.error("usage: node bench/web/page_bench.mjs PAGE_DIR");
  process.exit(2);
}

const refreshHz = 70.086;
const refreshesBy = (ms) => Math.floor((ms * refreshHz) / 1000) + 1;

const server = await serve(pageDir, 0);
const browser = await Browser.launch();
let stats;
try {
  const page = await browser.newPage();
  await page.send("Emulation.setDeviceMetricsOverride",
                  { width: 960, height: 720, deviceScaleFactor: 1, mobile: false });
  await page.goto(`http://127.0.0.1:${server.address().port}/`);
  await page.waitFor("!document.getElementById('start').hidden", 60000, "the start screen");
  await page.clickOn("#start");
  console.log("playing the whole show on the page's clock (about two minutes)...");
  await page.waitFor("window.kelpoReady", 400000, "the end of the show");
  stats = await page.evaluate("kelpoStats()");
  if (page.exceptions.length) console.log("page errors:", page.exceptions.join("; "));
} finally {
  await browser.close();
  server.close();
}

if (statsFile) writeFileSync(statsFile, JSON.stringify(stats));
const slices = stats.slices;
let refreshes = 0, quick = 0, quickSlices = 0, doubled = 0, jumped = 0, worst = 0;
let quickShared = 0;  // refreshes whose share of their slice took under 4 ms
const times = [];
for (let i = 0; i < slices.length; ++i) {
  const [ms, handed, pageMs] = slices[i];
  refreshes += handed;
  times.push(ms);
  worst = Math.max(worst, ms);
  if (ms < 4) {
    quick += handed;
    ++quickSlices;
  }
  if (handed > 0 && ms / handed < 4) quickShared += handed;
  if (i === 0) continue;
  const due = refreshesBy(pageMs) - refreshesBy(slices[i - 1][2]);
  if (handed === 0 && due >= 1) ++doubled;
  if (handed > due + 1) jumped += handed - due - 1;
}
times.sort((a, b) => a - b);
const steps = [...stats.rafSteps].sort((a, b) => a - b);
const usual = steps[Math.floor(steps.length / 2)];
const missed = stats.rafSteps.filter((s) => s > 1.5 * usual).length;
const expected = refreshesBy(stats.pageMs);

let bytes = 0;
for (const f of readdirSync(pageDir)) bytes += statSync(join(pageDir, f)).size;

const pct = (a, b) => ((100 * a) / b).toFixed(2) + " %";
console.log(`show time on the page's clock: ${(stats.pageMs / 1000).toFixed(1)} s, ` +
            `${slices.length} slices of wasm work, animation frames every ${usual.toFixed(2)} ms`);
console.log(`refreshes handed out: ${refreshes + 1} of ${expected} due`);
console.log(`refreshes whose wasm work took under 4 ms: ${pct(quick, refreshes)} ` +
            `(animation frames: ${pct(quickSlices, slices.length)}; the slice's time shared ` +
            `among its refreshes: ${pct(quickShared, refreshes)}; median ` +
            `${times[Math.floor(times.length / 2)].toFixed(2)} ms, 99th percentile ` +
            `${times[Math.floor(times.length * 0.99)].toFixed(2)} ms, worst ${worst.toFixed(1)} ms)`);
console.log(`doubled: ${doubled} animation frames kept their picture although a refresh was due`);
console.log(`dropped: ${missed} animation frames missed by the browser; ${jumped} refreshes ` +
            `skipped beyond the page's step`);
console.log(`download size of ${pageDir}: ${(bytes / 1e6).toFixed(2)} MB`);
