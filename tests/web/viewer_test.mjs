// The scene page in headless Chromium, against scenetool:
//   - the page's picture of a frame through a camera at a size is scenetool
//     render's of the same (byte for byte; at most 1 % of the pixels off by
//     more than 8 in a channel is allowed, where the two builds' quantisers
//     round differently), for the show's truck scene with its maps and for
//     corpus files;
//   - the page's .glb is scenetool convert's, byte for byte; with maps, the
//     same but for the PNG bytes of the maps (the same pixels: the page writes
//     them with stb, the tool with libpng);
//   - a visitor's files (a scene and its maps) open through the file picker,
//     play, and make no request after the page has loaded; a dropped folder
//     opens with the maps in its map folder;
//   - a bad file gets the engine's message, a file over 256 MB is refused, an
//     unknown camera and a frame outside the scene are named.
//
//   node tests/web/viewer_test.mjs PAGE_DIR SCENETOOL [SHOTS_DIR]
//
// The corpus files are used when ../shared/corpus is beside the checkout.
import { execFile } from "node:child_process";
import { closeSync, cpSync, existsSync, mkdirSync, mkdtempSync, openSync, readdirSync, readFileSync,
         rmSync, symlinkSync, writeFileSync, ftruncateSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";

import { serve } from "../../scripts/serve-web.mjs";
import { Browser } from "./browser.mjs";
import { readRgbaPng } from "./png.mjs";

const run = promisify(execFile);
const [pageDir, scenetool, shotsDir] = process.argv.slice(2);
if (!pageDir || !scenetool) {
  console.error("usage: node tests/web/viewer_test.mjs PAGE_DIR SCENETOOL [SHOTS_DIR]");
  process.exit(2);
}
const here = dirname(fileURLToPath(import.meta.url));
const corpus = resolve(here, "../../../shared/corpus/3ds");
const truck = resolve(dirname(scenetool), "1.3ds");

const work = mkdtempSync(join(tmpdir(), "kelpo-viewer-test-"));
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

// The site: the pages, and the scenes under scenes/ with their maps' folders.
const site = join(work, "site");
mkdirSync(join(site, "scenes"), { recursive: true });
for (const f of readdirSync(pageDir)) symlinkSync(resolve(pageDir, f), join(site, f));
symlinkSync(truck, join(site, "scenes", "1.3ds"));
symlinkSync(resolve(dirname(truck), "TEXTURE"), join(site, "scenes", "TEXTURE"));
const haveCorpus = existsSync(corpus);
if (haveCorpus) {
  for (const f of readdirSync(corpus))
    if (/\.3ds$/i.test(f)) symlinkSync(join(corpus, f), join(site, "scenes", f));
} else {
  console.log("note: no shared corpus beside the checkout: its files are left out");
}

// What the page must draw: file, frame, camera, size.
const pictures = [
  { file: "1.3ds", frame: 0, camera: "", size: "320x240" },
  { file: "1.3ds", frame: 60, camera: "auto", size: "400x300" },
  ...(haveCorpus ? [
    { file: "TargetCameraAnim.3ds", frame: 150, camera: "", size: "320x200" },
    { file: "l3dsviewer_CafeGirl2.3ds", frame: 0, camera: "auto", size: "640x480" },
    { file: "CameraRollAnimWithChildObject.3ds", frame: 20, camera: "auto", size: "300x300" },
    { file: "blitz3d_house.3ds", frame: 0, camera: "auto", size: "333x250" },
    { file: "jeep1.3ds", frame: 0, camera: "auto", size: "256x192" },
  ] : []),
];
const glbs = ["1.3ds", ...(haveCorpus ? ["l3dsviewer_CafeGirl2.3ds", "CameraRollAnim.3ds"] : [])];

const server = await serve(site, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await Browser.launch();

async function withPage(url, body) {
  const page = await browser.newPage();
  try {
    await page.send("Emulation.setDeviceMetricsOverride",
                    { width: 1100, height: 700, deviceScaleFactor: 1, mobile: false });
    await page.goto(base + url);
    return await body(page);
  } finally {
    if (page.exceptions.length) console.log(`  page errors: ${page.exceptions.join("; ")}`);
    await page.close();
  }
}

// The page at the query's scene, once it has drawn (or said why not).
async function open(page) {
  await page.waitFor("window.kelpoViewReady || window.kelpoViewError", 60000, "the scene");
  const error = await page.evaluate("window.kelpoViewError || ''");
  assert(!error, `the page says: ${error}`);
}

const inBase64 = (expression) =>
  `(async () => { const b = await (${expression}); let s = "";
     for (let i = 0; i < b.length; i += 32768) s += String.fromCharCode.apply(null, b.subarray(i, i + 32768));
     return btoa(s); })()`;

// A .glb's JSON and binary chunks.
function glbParts(bytes) {
  const jsonLength = bytes.readUInt32LE(12);
  const json = JSON.parse(bytes.toString("utf8", 20, 20 + jsonLength));
  const binAt = 20 + jsonLength;
  const bin = binAt < bytes.length ? bytes.subarray(binAt + 8, binAt + 8 + bytes.readUInt32LE(binAt)) : Buffer.alloc(0);
  return { json, bin };
}

async function shoot(page, name) {
  if (shotsDir) writeFileSync(join(shotsDir, `web-scene-${name}.png`), await page.screenshot());
}

try {
  await check(`the page's pictures are scenetool render's (${pictures.length} cases)`, async () => {
    const wrong = [];
    for (const c of pictures) {
      const out = join(work, `render-${c.file}-${c.frame}.png`);
      const args = ["render", join(site, "scenes", c.file), "--frame", String(c.frame), "--size", c.size,
                    "-o", out];
      if (c.camera) args.push("--camera", c.camera);
      await run(scenetool, args);
      const native = readRgbaPng(readFileSync(out));
      const query = `viewer.html?scene=scenes/${encodeURIComponent(c.file)}&frame=${c.frame}` +
                    `&size=${c.size}` + (c.camera ? `&camera=${encodeURIComponent(c.camera)}` : "");
      const web = await withPage(query, async (page) => {
        await open(page);
        const size = await page.evaluate("[kelpoViewFrame().width, kelpoViewFrame().height]");
        const rgba = Buffer.from(await page.evaluate(inBase64("kelpoViewFrame().rgba")), "base64");
        return { width: size[0], height: size[1], rgba };
      });
      const label = `${c.file} frame ${c.frame} ${c.camera || "first camera"} ${c.size}`;
      if (web.width !== native.width || web.height !== native.height) {
        wrong.push(`${label}: ${web.width}x${web.height}, not ${native.width}x${native.height}`);
        continue;
      }
      let off = 0;
      const pixels = native.width * native.height;
      for (let p = 0; p < pixels; ++p)
        for (let k = 0; k < 3; ++k)
          if (Math.abs(web.rgba[p * 4 + k] - native.rgba[p * 4 + k]) > 8) {
            ++off;
            break;
          }
      // A picture of one colour would prove nothing.
      const colours = new Set();
      for (let p = 0; p < pixels; p += 7) colours.add(native.rgba.slice(p * 4, p * 4 + 3).join());
      if (colours.size < 4) wrong.push(`${label}: the native picture is nearly blank`);
      if (off > pixels / 100) wrong.push(`${label}: ${off} of ${pixels} pixels differ`);
      else if (off > 0) console.log(`  ${label}: ${off} of ${pixels} pixels differ by more than 8`);
    }
    assert(wrong.length === 0, wrong.join("; "));
  });

  await check(`the page's .glb is scenetool convert's (${glbs.length} files)`, async () => {
    for (const file of glbs) {
      const out = join(work, `${file}.glb`);
      await run(scenetool, ["convert", join(site, "scenes", file), out]);
      const web = await withPage(`viewer.html?scene=scenes/${encodeURIComponent(file)}&size=64x48`,
        async (page) => {
          await open(page);
          return Buffer.from(await page.evaluate(inBase64("kelpoViewGlb()")), "base64");
        });
      const native = readFileSync(out);
      const [webParts, nativeParts] = [web, native].map(glbParts);
      if (!nativeParts.json.images) {
        assert(Buffer.compare(web, native) === 0,
               `${file}: the page's glb has ${web.length} bytes, convert's ${native.length}` +
               (web.length === native.length ? " (other bytes)" : ""));
        continue;
      }
      // The page's maps are PNG files of stb's writer, the tool's of libpng's:
      // the same pixels in other bytes, and so other lengths and offsets.
      const withoutPlaces = (j) => JSON.stringify({ ...j, buffers: j.buffers.length,
        bufferViews: j.bufferViews.map(({ byteOffset, byteLength, ...rest }) => rest) });
      assert(withoutPlaces(webParts.json) === withoutPlaces(nativeParts.json),
             `${file}: the page's glTF differs from convert's beyond its buffer's layout`);
      const imagesOf = (parts) => parts.json.images.map((image) => {
        const view = parts.json.bufferViews[image.bufferView];
        return readRgbaPng(parts.bin.subarray(view.byteOffset ?? 0, (view.byteOffset ?? 0) + view.byteLength));
      });
      const [webImages, nativeImages] = [webParts, nativeParts].map(imagesOf);
      nativeImages.forEach((n, i) => assert(
        n.width === webImages[i].width && Buffer.compare(Buffer.from(n.rgba), Buffer.from(webImages[i].rgba)) === 0,
        `${file}: map ${i} has other pixels in the page's glb`));
      // Everything but the maps: the same bytes in the buffer.
      const rest = (parts) => Buffer.concat(parts.json.bufferViews
        .filter((v, i) => !parts.json.images.some((image) => image.bufferView === i))
        .map((v) => parts.bin.subarray(v.byteOffset ?? 0, (v.byteOffset ?? 0) + v.byteLength)));
      assert(Buffer.compare(rest(webParts), rest(nativeParts)) === 0,
             `${file}: the page's geometry or animation bytes differ`);
    }
  });

  // The page with the visitor's files given to its file picker.
  async function pick(page, paths) {
    const { root } = await page.send("DOM.getDocument");
    const { nodeId } = await page.send("DOM.querySelector", { nodeId: root.nodeId, selector: "#open-files" });
    await page.send("DOM.setFileInputFiles", { nodeId, files: paths });
  }

  await check("a scene and its maps open from the file picker, play, and ask nothing of the server", async () => {
    const maps = ["T-BK.GIF", "T-GRND.GIF"].map((m) => resolve(dirname(truck), "TEXTURE", m));
    await withPage("viewer.html", async (page) => {
      await page.waitFor("window.kelpoViewLoaded", 30000, "the viewer");
      await page.send("Network.enable");
      const requests = [];
      page.browser.listeners.add((m) => {
        if (m.sessionId === page.sessionId && m.method === "Network.requestWillBeSent")
          requests.push(m.params.request.url);
      });
      await pick(page, [truck, ...maps]);
      await page.waitFor("window.kelpoViewStats().firstFrameMs !== null", 30000, "the first frame");
      const frames = await page.evaluate("kelpoViewStats().drawMs.length");
      await page.waitFor(`kelpoViewStats().drawMs.length > ${frames + 5}`, 10000, "the scene to play");
      const info = await page.evaluate("document.getElementById('info').textContent");
      const { stdout } = await run(scenetool, ["info", truck]);
      assert(info.split("\n").slice(1).join("\n") === stdout.split("\n").slice(1).join("\n"),
             `the page's info is ${JSON.stringify(info)}`);
      const cameras = await page.evaluate("Array.from(document.getElementById('camera').options, (o) => o.text)");
      assert(cameras.length >= 2 && cameras.at(-1) === "automatic", `the camera menu: ${cameras}`);
      await shoot(page, "three-files");
      assert(requests.length === 0, `the page asked for ${requests.join(", ")}`);
    });
  });

  await check("a dropped folder opens with the maps in its map folder, as scenetool finds them", async () => {
    const folder = join(work, "truck");
    mkdirSync(folder);
    cpSync(truck, join(folder, "1.3ds"));
    cpSync(resolve(dirname(truck), "TEXTURE"), join(folder, "TEXTURE"), { recursive: true });
    await withPage("viewer.html?size=320x240", async (page) => {
      await page.waitFor("window.kelpoViewLoaded", 30000, "the viewer");
      const data = { items: [], files: [folder], dragOperationsMask: 1 };
      for (const type of ["dragEnter", "dragOver", "drop"])
        await page.send("Input.dispatchDragEvent", { type, x: 300, y: 300, data });
      await page.waitFor("window.kelpoViewStats().firstFrameMs !== null || window.kelpoViewError",
                         30000, "the first frame");
      const said = await page.evaluate("window.kelpoViewError || document.getElementById('message').textContent");
      assert(!/cannot read the texture map/.test(said), `maps were not found: ${said}`);
      await shoot(page, "folder");
    });
  });

  await check("bad files: the engine's message, and over 256 MB refused", async () => {
    const bad = join(work, "bad.3ds");
    writeFileSync(bad, Buffer.from("MM\x10\x00\x00\x00not a scene at all", "latin1"));
    let expected = "";
    try {
      await run(scenetool, ["info", bad]);
    } catch (e) {
      expected = e.stderr.trim().replace(/^scenetool: /, "").replace(bad, "bad.3ds");
    }
    assert(/^cannot load bad\.3ds: ./.test(expected), `scenetool says ${JSON.stringify(expected)}`);
    const huge = join(work, "huge.3ds");
    const fd = openSync(huge, "w");
    ftruncateSync(fd, 256 * 1024 * 1024 + 1);
    closeSync(fd);
    await withPage("viewer.html", async (page) => {
      await page.waitFor("window.kelpoViewLoaded", 30000, "the viewer");
      await pick(page, [bad]);
      await page.waitFor("window.kelpoViewError", 10000, "the message");
      const said = await page.evaluate("window.kelpoViewError");
      assert(said === expected, `the page says ${JSON.stringify(said)}, scenetool ${JSON.stringify(expected)}`);
      await shoot(page, "bad-file");
      await page.evaluate("window.kelpoViewError = undefined");
      await pick(page, [huge]);
      await page.waitFor("window.kelpoViewError", 10000, "the message");
      const refused = await page.evaluate("window.kelpoViewError");
      assert(/^huge\.3ds is 256 MB: files over 256 MB are not opened here/.test(refused),
             `the page says ${JSON.stringify(refused)}`);
      await shoot(page, "too-large");
      // The page still opens a good file after them.
      await pick(page, [truck]);
      await page.waitFor("window.kelpoViewStats().firstFrameMs !== null", 30000, "the truck scene");
    });
  });

  await check("an unknown camera and a frame outside the scene are named", async () => {
    const cases = [
      ["camera=nobody", /^1\.3ds has no camera 'nobody'; its cameras: .+ \(or auto\)$/],
      ["frame=101", /^1\.3ds has the frames 0 to 100; 101 is outside them$/],
    ];
    for (const [query, says] of cases) {
      await withPage(`viewer.html?scene=scenes/1.3ds&${query}`, async (page) => {
        await page.waitFor("window.kelpoViewError", 30000, "the message");
        const text = await page.evaluate("window.kelpoViewError");
        assert(says.test(text), `${query}: the page says ${JSON.stringify(text)}`);
      });
    }
  });

  if (shotsDir) {
    await withPage("viewer.html", async (page) => {
      await page.waitFor("window.kelpoViewLoaded", 30000, "the viewer");
      await shoot(page, "empty");
    });
  }
} finally {
  await browser.close();
  server.close();
  rmSync(work, { recursive: true, force: true });
}

if (failures) {
  console.log(`${failures} scene page check(s) failed`);
  process.exit(1);
}
console.log("all scene page checks passed");
