// The scene page in headless Chromium: how soon a scene given to the page shows
// its first frame, and how fast it then plays at 1280 x 960; and what both
// pages weigh together.
//   - first frame: from the file picker's answer to the first picture drawn
//     (reading the file, loading it, setting the view up, drawing), the best
//     and the median of 5 openings;
//   - playing: pictures drawn per second over 5 s of play at 1280 x 960, and
//     the time each picture takes to draw and show (median, 95th percentile);
//   - the download: the show's page and the scene page, each and together.
//
//   node bench/web/viewer_bench.mjs PAGE_DIR [SCENE]
//
// SCENE is l3dsviewer_CafeGirl2.3ds of the shared corpus unless named.
import { readdirSync, statSync } from "node:fs";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";

import { serve } from "../../scripts/serve-web.mjs";
import { Browser } from "../../tests/web/browser.mjs";

const here = dirname(fileURLToPath(import.meta.url));
const [pageDir, sceneArg] = process.argv.slice(2);
if (!pageDir) {
  console.error("usage: node bench/web/viewer_bench.mjs PAGE_DIR [SCENE]");
  process.exit(2);
}
const scene = resolve(sceneArg || join(here, "../../../shared/corpus/3ds/l3dsviewer_CafeGirl2.3ds"));
const openings = 5;
const playMs = 5000;

const quantile = (values, q) => {
  const sorted = [...values].sort((a, b) => a - b);
  return sorted[Math.min(sorted.length - 1, Math.floor(q * sorted.length))];
};

const server = await serve(pageDir, 0);
const browser = await Browser.launch();
let firsts = [], fps = 0, drawMs = [];
try {
  const page = await browser.newPage();
  await page.send("Emulation.setDeviceMetricsOverride",
                  { width: 1700, height: 1200, deviceScaleFactor: 1, mobile: false });
  await page.goto(`http://127.0.0.1:${server.address().port}/viewer.html?size=1280x960`);
  await page.waitFor("window.kelpoViewLoaded", 30000, "the viewer");
  const { root } = await page.send("DOM.getDocument");
  const { nodeId } = await page.send("DOM.querySelector", { nodeId: root.nodeId, selector: "#open-files" });
  for (let i = 0; i < openings; ++i) {
    await page.evaluate("window.kelpoViewStats().firstFrameMs = null");
    await page.send("DOM.setFileInputFiles", { nodeId, files: [scene] });
    await page.waitFor("window.kelpoViewStats().firstFrameMs !== null", 30000, "the first frame");
    firsts.push(await page.evaluate("kelpoViewStats().firstFrameMs"));
  }
  const played = await page.evaluate(`(async () => {
    const s = kelpoViewStats(), from = s.drawMs.length, start = performance.now();
    await new Promise((d) => setTimeout(d, ${playMs}));
    const seconds = (performance.now() - start) / 1000;
    return { frames: s.drawMs.length - from, seconds, drawMs: s.drawMs.slice(from) }; })()`);
  fps = played.frames / played.seconds;
  drawMs = played.drawMs;
  if (page.exceptions.length) console.log("page errors:", page.exceptions.join("; "));
} finally {
  await browser.close();
  server.close();
}

const size = (names) => names.reduce((sum, f) => sum + statSync(join(pageDir, f)).size, 0);
const files = readdirSync(pageDir);
const scenePage = files.filter((f) => /^(viewer\.|scenes\.)/.test(f));
const showPage = files.filter((f) => !scenePage.includes(f));
const mb = (n) => (n / 1e6).toFixed(2);
console.log(`scene: ${scene}`);
console.log(`first frame after the file is given: best ${Math.min(...firsts).toFixed(0)} ms, ` +
            `median ${quantile(firsts, 0.5).toFixed(0)} ms (${openings} openings; goal 1000 ms)`);
console.log(`playing at 1280x960: ${fps.toFixed(1)} pictures/s (goal 30); drawing per picture: ` +
            `median ${quantile(drawMs, 0.5).toFixed(1)} ms, 95th percentile ${quantile(drawMs, 0.95).toFixed(1)} ms`);
console.log(`download: the show's page ${mb(size(showPage))} MB, the scene page ${mb(size(scenePage))} MB, ` +
            `together ${mb(size(files))} MB (goal under 6 MB)`);
