// The show's web page in headless Chromium, against the native program:
//   - at 12 show times across every segment, the page's frame (?clock=virtual,
//     ?at=MS) is the native headless --frames picture of that moment, indices
//     and 6-bit palette byte for byte;
//   - the page's trace of a whole run is the native trace, and the farewell
//     text is the one the native program prints;
//   - Escape in the page ends the show with the short farewell in the page;
//   - after "click to start" the sound runs: the AudioContext is running and an
//     AnalyserNode hears the music during the logos;
//   - every way the page can fail to start says so: no WebAssembly, a file that
//     did not load, the page opened as a file, no JavaScript, the sound refused;
//   - the page's server answers a malformed address and goes on serving.
//
//   node tests/web/web_test.mjs PAGE_DIR NATIVE_DEMO [SHOTS_DIR]
//
// SHOTS_DIR, when named, receives a screenshot of each state of the page.
import { execFile } from "node:child_process";
import { request } from "node:http";
import { mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, symlinkSync,
         writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { pathToFileURL } from "node:url";
import { promisify } from "node:util";

import { serve } from "../../scripts/serve-web.mjs";
import { Browser } from "./browser.mjs";
import { readPalettePng } from "./png.mjs";

const run = promisify(execFile);
const [pageDir, demo, shotsDir] = process.argv.slice(2);
if (!pageDir || !demo) {
  console.error("usage: node tests/web/web_test.mjs PAGE_DIR NATIVE_DEMO");
  process.exit(2);
}

// Show times (ms) in every segment: the logos, the three credit pictures, the
// truck scene's three passes with a flash, the flash picture, the tunnel's four
// phases, the credits scroll. None falls on a refresh's start.
const times = [1500, 7000, 12500, 17500, 26500, 31900, 36100, 45000, 50400, 58000, 80000, 100000];
const pageTimeoutMs = 120000;

const work = mkdtempSync(join(tmpdir(), "kelpo-web-test-"));
let failures = 0;

async function check(name, body) {
  const start = Date.now();
  try {
    await body();
    console.log(`ok   ${name} (${Date.now() - start} ms)`);
  } catch (e) {
    ++failures;
    console.log(`FAIL ${name}: ${e.message}`);
  }
}

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

// Runs `jobs` (functions returning promises) with at most `width` at a time.
async function pool(jobs, width) {
  const results = new Array(jobs.length);
  let next = 0;
  async function worker() {
    while (next < jobs.length) {
      const i = next++;
      results[i] = await jobs[i]();
    }
  }
  await Promise.all(Array.from({ length: Math.min(width, jobs.length) }, worker));
  return results;
}

// The native picture displayed at show time `ms`: the last refresh that starts
// by then. The show is ended by Escape right after, which changes nothing before.
async function nativeFrame(ms) {
  const dir = join(work, `frames-${ms}`);
  await run(demo, ["--headless", "--frames", dir, "--frames-from", String(ms - 40),
                   "--frames-to", String(ms), "--keys", `${ms + 1}:esc`]);
  const last = readdirSync(dir).sort().pop();
  assert(last, `no native frame up to ${ms} ms`);
  return readPalettePng(readFileSync(join(dir, last)));
}

// What the text screen holds after the farewell: 80 columns, wrapped.
function textScreen(text) {
  const rows = [];
  for (const line of text.split("\n"))
    for (let i = 0; i === 0 || i < line.length; i += 80) rows.push(line.slice(i, i + 80));
  return rows.map((r) => r.trimEnd()).join("\n").replace(/\n+$/, "");
}

function farewell(stdout) {
  return textScreen(stdout.slice(stdout.indexOf("You have just")));
}

async function shoot(page, name) {
  if (shotsDir) writeFileSync(join(shotsDir, `web-show-${name}.png`), await page.screenshot());
}

// The page's folder without `missing`: the other files linked in.
function folderWithout(missing) {
  const dir = join(work, `without-${missing}`);
  mkdirSync(dir);
  for (const f of readdirSync(pageDir))
    if (f !== missing) symlinkSync(resolve(pageDir, f), join(dir, f));
  return dir;
}

// The status the server answers for `path`, sent as it is.
function statusOf(port, path) {
  return new Promise((done, fail) => {
    request({ host: "127.0.0.1", port, path }, (r) => {
      r.resume();
      done(r.statusCode);
    }).on("error", fail).end();
  });
}

const server = await serve(pageDir, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await Browser.launch();

// `before`, when given, runs in the page ahead of its own scripts.
async function withPage(url, body, { before, absolute } = {}) {
  const page = await browser.newPage();
  try {
    await page.send("Emulation.setDeviceMetricsOverride",
                    { width: 800, height: 600, deviceScaleFactor: 1, mobile: false });
    if (before) await page.beforeScripts(before);
    await page.goto(absolute ? url : base + url);
    return await body(page);
  } finally {
    if (page.exceptions.length) console.log(`  page errors: ${page.exceptions.join("; ")}`);
    await page.close();
  }
}

try {
  await check("frames equal the native headless frames at 12 show times", async () => {
    const native = await pool(times.map((ms) => () => nativeFrame(ms)), 2);
    const web = await pool(times.map((ms) => () => withPage(`?clock=virtual&mute&at=${ms}`,
      async (page) => {
        await page.waitFor("window.kelpoReady", pageTimeoutMs, `the stop at ${ms} ms`);
        return page.evaluate(`(() => { const f = kelpoFrame();
          return { width: f.width, height: f.height,
                   indices: btoa(String.fromCharCode.apply(null, f.indices)),
                   palette: Array.from(f.palette) }; })()`);
      })), 2);
    const wrong = [];
    times.forEach((ms, i) => {
      const n = native[i], w = web[i];
      const indices = Buffer.from(w.indices, "base64");
      const palette6 = Array.from(n.palette, (v) => v >> 2);
      const sameIndices = w.width === n.width && w.height === n.height &&
                          Buffer.compare(indices, Buffer.from(n.indices)) === 0;
      const samePalette = palette6.every((v, k) => v === w.palette[k]);
      // The native file holds the 6-bit values widened: v << 2 | v >> 4.
      const widened = w.palette.every((v, k) => ((v << 2) | (v >> 4)) === n.palette[k]);
      if (!sameIndices || !samePalette || !widened)
        wrong.push(`${ms} ms (${sameIndices ? "" : "indices "}${samePalette && widened ? "" : "palette"})`);
    });
    // A frame of one colour would make the comparison weak: the chosen moments show pictures.
    const coloured = native.filter((n) => new Set(n.indices).size > 8).length;
    assert(coloured >= 10, `only ${coloured} of the chosen moments show a picture`);
    assert(wrong.length === 0, `frames differ at ${wrong.join(", ")}`);
  });

  // A stop time past what the clock counts is no stop: the whole show runs.
  await check("a whole run's trace and farewell equal the native ones, ?at=1e20 too", async () => {
    const trace = join(work, "native.trace");
    const { stdout } = await run(demo, ["--headless", "--trace", trace]);
    const nativeTrace = readFileSync(trace, "utf8").split("\n").filter((l) => l !== "");
    await withPage("?clock=virtual&mute&at=99999999999999999999", async (page) => {
      await page.waitFor("window.kelpoReady", pageTimeoutMs, "the end of the show");
      const webTrace = await page.evaluate("kelpoTrace()");
      const first = nativeTrace.findIndex((l, i) => l !== webTrace[i]);
      assert(webTrace.length === nativeTrace.length && first < 0,
             `the traces differ at line ${first + 1}: native "${nativeTrace[first]}", ` +
             `page "${webTrace[first]}" (${nativeTrace.length} and ${webTrace.length} lines)`);
      assert(await page.evaluate("window.kelpoExitStatus") === 0, "exit status is not 0");
      const text = await page.evaluate("kelpoText()");
      assert(text === farewell(stdout), `the page's text is ${JSON.stringify(text)}`);
    });
  });

  await check("Escape ends the show with the short farewell in the page", async () => {
    const { stdout } = await run(demo, ["--headless", "--keys", "1000:esc"]);
    const expected = farewell(stdout);
    assert(expected.split("\n").length === 2, `the native short farewell is ${JSON.stringify(expected)}`);
    await withPage("?mute", async (page) => {
      // The show is under way on the page's clock: the first logo is up.
      await page.waitFor("kelpoTrace().some((l) => l.endsWith(' mode 13'))", pageTimeoutMs,
                         "graphics mode");
      assert(!(await page.evaluate("window.kelpoReady")), "the show ended by itself");
      const controlsShown = "getComputedStyle(document.getElementById('controls')).visibility === 'visible'";
      assert(!(await page.evaluate(controlsShown)), "the controls show over the playing show");
      await page.send("Input.dispatchMouseEvent", { type: "mouseMoved", x: 300, y: 200 });
      await page.waitFor(controlsShown, 5000, "the controls after a mouse move");
      await shoot(page, "playing-controls");
      await page.waitFor(`!(${controlsShown})`, 10000, "the controls to go once the mouse rests");
      await page.key("Escape", "Escape", 27);
      await page.waitFor("window.kelpoReady", 10000, "the end after Escape");
      const trace = await page.evaluate("kelpoTrace()");
      assert(trace.some((l) => l.endsWith(" key 01")), "no Escape in the trace");
      assert(trace[trace.length - 1].endsWith(" exit 0"), `the trace ends with ${trace.at(-1)}`);
      const text = await page.evaluate("kelpoText()");
      assert(text === expected, `the page's text is ${JSON.stringify(text)}`);
      assert(await page.evaluate("!document.getElementById('text').hidden"),
             "the text screen is not shown");
      await shoot(page, "farewell");
    });
  });

  await check("after a click the sound runs and is heard during the logos", async () => {
    await withPage("", async (page) => {
      await page.waitFor("!document.getElementById('start').hidden", pageTimeoutMs, "the start screen");
      const intro = await page.evaluate("document.getElementById('intro').innerText");
      assert(/1990s/.test(intro) && /WebAssembly/.test(intro) && /sound/.test(intro),
             `the start screen says ${JSON.stringify(intro)}`);
      await page.waitFor("document.getElementById('progress').value === 1", pageTimeoutMs,
                         "the progress bar to fill");
      await shoot(page, "start");
      assert(!(await page.evaluate("window.kelpoAudio")), "sound before the click");
      await page.clickOn("#start");
      await page.waitFor("window.kelpoAudio && kelpoAudio.context.state === 'running'", 20000,
                         "a running AudioContext");
      // The loudest sample over two seconds of the logos (they last 15 s).
      const peak = await page.evaluate(`(async () => {
        const a = kelpoAudio.analyser, samples = new Float32Array(a.fftSize);
        let peak = 0;
        for (let i = 0; i < 40; ++i) {
          await new Promise((d) => setTimeout(d, 50));
          a.getFloatTimeDomainData(samples);
          for (const s of samples) peak = Math.max(peak, Math.abs(s));
        }
        return peak; })()`);
      const trace = await page.evaluate("kelpoTrace()");
      const last = Number(trace[trace.length - 1].split(" ")[0]);
      assert(last < 14954, `the logos were over (${last} ms) before the sound was measured`);
      assert(peak > 0.01, `the analyser heard nothing (peak ${peak})`);
    });
  });

  // Each row: what fails, the page's address, what runs before the page's
  // scripts, and what the message must say.
  const failStates = [
    { name: "no-webassembly", url: "", before: "delete window.WebAssembly;",
      says: /runs no WebAssembly/ },
    { name: "missing-data", url: () => serveFolder(folderWithout("demo.data")),
      says: /^demo\.data did not load: the server answered 404/ },
    { name: "missing-program", url: () => serveFolder(folderWithout("demo.js")),
      says: /^demo\.js did not load: the server answered 404/ },
    { name: "file", url: () => pathToFileURL(resolve(pageDir, "index.html")).href,
      says: /opened as a file.*python3 -m http\.server --bind 127\.0\.0\.1 --directory '\//s },
  ];
  const extraServers = [];
  async function serveFolder(dir) {
    const s = await serve(dir, 0);
    extraServers.push(s);
    return `http://127.0.0.1:${s.address().port}/`;
  }
  try {
    for (const row of failStates) {
      await check(`the page says why it cannot start: ${row.name}`, async () => {
        const url = typeof row.url === "function" ? await row.url() : base + row.url;
        await withPage(url, async (page) => {
          await page.waitFor("window.kelpoFailure", 30000, "the failure's message");
          const text = await page.evaluate("window.kelpoFailure");
          assert(row.says.test(text), `the message is ${JSON.stringify(text)}`);
          assert(await page.evaluate("!document.getElementById('message').hidden && " +
                                     "document.getElementById('start').hidden"),
                 "the message is hidden or the start button still shows");
          await shoot(page, row.name);
        }, { before: row.before, absolute: true });
      });
    }
  } finally {
    for (const s of extraServers) s.close();
  }

  await check("the page says it needs JavaScript when scripts are off", async () => {
    const page = await browser.newPage();
    try {
      await page.send("Emulation.setScriptExecutionDisabled", { value: true });
      await page.goto(base);
      const text = await page.evaluate("document.body.innerText");
      assert(/needs JavaScript/.test(text), `the page says ${JSON.stringify(text)}`);
      await shoot(page, "no-javascript");
    } finally {
      await page.close();
    }
  });

  await check("with the sound refused the page says so and plays without it", async () => {
    const before = "window.AudioContext = function () { throw new DOMException(" +
                   "'not allowed here', 'NotAllowedError'); };";
    await withPage(base, async (page) => {
      await page.waitFor("!document.getElementById('start').hidden", pageTimeoutMs, "the start screen");
      await page.clickOn("#start");
      await page.waitFor("window.kelpoNotice", 20000, "the notice");
      const text = await page.evaluate("window.kelpoNotice");
      assert(/did not let the page play sound \(not allowed here\)/.test(text),
             `the notice is ${JSON.stringify(text)}`);
      await page.waitFor("kelpoTrace().some((l) => l.endsWith(' mode 13'))", pageTimeoutMs,
                         "the show to play without sound");
      await shoot(page, "sound-refused");
    }, { before, absolute: true });
  });

  await check("the server answers a malformed address with 400 and goes on serving", async () => {
    const port = server.address().port;
    assert((await statusOf(port, "/%")) === 400, "/% is not answered with 400");
    assert((await statusOf(port, "/%E0%A4%A")) === 400, "a cut escape is not answered with 400");
    assert((await statusOf(port, "/")) === 200, "the server stopped serving");
  });
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}

if (failures) {
  console.log(`${failures} web page check(s) failed`);
  process.exit(1);
}
console.log("all web page checks passed");
