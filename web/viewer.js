// The scene page: the visitor's .3ds or .vrn file (with its maps) opened in the
// engine compiled to WebAssembly (scenes.js, web/viewer.cpp), played through its
// cameras, counted as scenetool info counts it, and exported as a .glb in the
// page. Files are read from the visitor's disk; nothing is sent anywhere.
//
// The query string, for tests:
//   ?scene=PATH    loads PATH from the page's own origin, and the maps its
//                  materials name from beside it
//   &frame=N       the frame drawn (the first whole frame of the scene's range
//                  by default); the page does not play
//   &camera=NAME   the scene's camera of that name, or auto for the automatic
//                  one (the scene's first camera by default)
//   &size=WxH      the picture's size (also without ?scene=)
//   &lighting=scene|none, &aa=N (1 to 8), &palette
//                  scenetool render's picture options, its defaults too
//                  (aa 2 with ?scene=; without it the page plays as scenetool
//                  play does, aa 1)
// The page then sets window.kelpoViewReady (or kelpoViewError with the
// message); kelpoViewFrame() returns {width, height, rgba} of the picture drawn
// and kelpoViewGlb() resolves to the bytes "Download .glb" gives.
"use strict";

(function () {
  const params = new URLSearchParams(location.search);
  // Files over this are refused before they are read.
  const largestFile = 256 * 1024 * 1024;
  // Scene files give no rate of their own: the keyframer's is 30 frames a second.
  const framesPerSecond = 30;
  const maxSide = 8192;

  const $ = (id) => document.getElementById(id);
  const canvas = $("picture");
  const context = canvas.getContext("2d");
  const hint = $("hint");
  const loadingText = $("loading-text");
  const messageBox = $("message");
  const infoBox = $("info");
  const playButton = $("play");
  const slider = $("frame-slider");
  const frameText = $("frame-text");
  const cameraMenu = $("camera");
  const speedMenu = $("speed");
  const glbButton = $("glb");

  let engine = null;        // the WebAssembly program, once loaded
  let engineBroken = false; // it aborted: the next file gets a fresh one
  let scene = null;         // {name, first, last, cameras, width, height}
  let frame = 0;
  let playing = false;
  let lastStamp = null;
  let loadSerial = 0;
  const stats = { openedAt: null, firstFrameMs: null, drawMs: [], frameStamps: [] };

  // ---- Messages ---------------------------------------------------------------

  function say(text, kind = "error") {
    messageBox.textContent = text;
    messageBox.className = kind;
    messageBox.hidden = !text;
    if (kind === "error" && text) window.kelpoViewError = text;
  }

  // ---- The program ------------------------------------------------------------

  let engineErrors = [];

  async function fetchBytes(name) {
    let response;
    try {
      response = await fetch(name);
    } catch (e) {
      throw new Error(`${name} did not load: the connection failed (${e.message}).`);
    }
    if (!response.ok)
      throw new Error(`${name} did not load: the server answered ${response.status} ` +
                      `${response.statusText}`.trimEnd() + ".");
    return new Uint8Array(await response.arrayBuffer());
  }

  let programScript = null;
  let wasmBinary = null;

  async function startEngine() {
    if (typeof WebAssembly !== "object")
      throw new Error("This browser runs no WebAssembly, or it is turned off, and the viewer " +
                      "is built as WebAssembly: turn it on, or use a browser that has it.");
    if (!wasmBinary) wasmBinary = await fetchBytes("scenes.wasm");
    if (!programScript) {
      programScript = new Promise((done, fail) => {
        const script = document.createElement("script");
        script.src = "scenes.js";
        script.onload = done;
        script.onerror = () => fail(new Error("scenes.js did not load."));
        document.body.append(script);
      });
    }
    await programScript;
    engineErrors = [];
    engine = await window.KelpoViewer({
      wasmBinary,
      print: (line) => console.log(line),
      printErr: (line) => engineErrors.push(line),
      onAbort: () => {
        engineBroken = true;
      },
    });
    engineBroken = false;
  }

  function call(name, returns, types, args) {
    return engine.ccall(name, returns, types, args);
  }

  // ---- Opening files ----------------------------------------------------------

  const isScene = (name) => /\.(3ds|vrn)$/i.test(name);

  // files: [{path, size, bytes: () => Promise<Uint8Array>}], paths relative to
  // the folder the visitor gave (or bare names).
  // `given` is when the visitor gave them (the drop, the picker's answer).
  async function openFiles(files, size, given = performance.now()) {
    const serial = ++loadSerial;
    stats.openedAt = given;
    stats.firstFrameMs = null;
    window.kelpoViewReady = false;
    window.kelpoViewError = undefined;
    const scenes = files.filter((f) => isScene(f.path)).sort((a, b) => a.path.localeCompare(b.path));
    if (!scenes.length) {
      say(`No .3ds or .vrn file among ${files.map((f) => f.path).join(", ") || "the files given"}.`);
      return false;
    }
    const big = files.find((f) => f.size > largestFile);
    if (big) {
      say(`${big.path} is ${(big.size / 1048576).toFixed(0)} MB: files over 256 MB are not opened here.`);
      return false;
    }
    const chosen = scenes[0];
    say("");
    loadingText.textContent = `opening ${chosen.path}...`;
    stop();
    try {
      if (!engine || engineBroken) await startEngine();
    } catch (e) {
      say(e.message);
      return false;
    }
    call("viewer_close", null, [], []);
    // A fresh folder per file: nothing of the previous scene's maps is seen.
    const root = `/files${serial}`;
    const FS = engine.FS;
    for (const f of files) {
      const path = `${root}/${f.path}`;
      FS.mkdirTree(path.slice(0, path.lastIndexOf("/")));
      FS.writeFile(path, await f.bytes());
    }
    if (serial !== loadSerial) return false;
    // The page may paint "opening..." before the engine holds the thread.
    await new Promise((d) => setTimeout(d, 0));
    const name = chosen.path.split("/").pop();
    engineErrors = [];
    let why;
    try {
      why = call("viewer_load", "string", ["string"], [`${root}/${chosen.path}`]);
    } catch (e) {
      why = engineBroken ? `the viewer failed on it (${e.message || e})` : String(e);
    }
    if (why) {
      say(`cannot load ${name}: ${why}`);
      infoBox.textContent = "";
      scene = null;
      showScene(false);
      return false;
    }
    const notes = [];
    if (scenes.length > 1)
      notes.push(`${name} is opened; the others given (${scenes.slice(1).map((f) => f.path).join(", ")}) are not.`);
    const [width, height] = size || fitSize();
    const look = pictureOptions();
    if (!look) return false;
    const problems = call("viewer_setup", "string", ["number", "number", "number", "number", "number"],
                          [width, height, look.palette, look.unlit, look.aa]);
    for (const line of problems.split("\n")) if (line) notes.push(line);
    scene = {
      name,
      first: call("viewer_first_frame", "number", [], []),
      last: call("viewer_last_frame", "number", [], []),
      cameras: [],
      width,
      height,
    };
    const count = call("viewer_camera_count", "number", [], []);
    for (let i = 0; i < count; ++i)
      scene.cameras.push(call("viewer_camera_name", "string", ["number"], [i]));
    infoBox.textContent = call("viewer_info", "string", [], []);
    if (notes.length) say(notes.join("\n"), "note");
    fillCameraMenu();
    canvas.width = width;
    canvas.height = height;
    frame = Math.ceil(scene.first);
    slider.min = String(Math.ceil(scene.first));
    slider.max = String(Math.floor(scene.last));
    slider.value = String(frame);
    showScene(true);
    draw();
    stats.firstFrameMs = performance.now() - stats.openedAt;
    return true;
  }

  function fillCameraMenu() {
    cameraMenu.textContent = "";
    scene.cameras.forEach((label, i) => cameraMenu.add(new Option(label || "(unnamed)", String(i))));
    cameraMenu.add(new Option("automatic", "-1"));
    cameraMenu.value = scene.cameras.length ? "0" : "-1";
  }

  function showScene(shown) {
    canvas.hidden = !shown;
    hint.hidden = shown;
    $("open-again").hidden = !shown;
    for (const c of [playButton, slider, cameraMenu, speedMenu, glbButton]) c.disabled = !shown;
    if (!shown) loadingText.textContent = "";
  }

  // The picture's size: the box it is shown in, 4:3 as the viewer's frame is,
  // or the query's.
  function fitSize() {
    const asked = params.get("size");
    if (asked) {
      const m = /^(\d+)x(\d+)$/.exec(asked);
      const w = m ? Number(m[1]) : 0, h = m ? Number(m[2]) : 0;
      if (w >= 1 && h >= 1 && w <= maxSide && h <= maxSide) return [w, h];
      say(`size takes WxH, each from 1 to ${maxSide}, not '${asked}'`);
    }
    const box = $("drop");
    const scale = Math.min(box.clientWidth / 4, box.clientHeight / 3);
    return [Math.max(4, Math.floor(scale) * 4), Math.max(3, Math.floor(scale) * 3)];
  }

  // The query's picture options as scenetool render reads them; null after
  // saying what is wrong.
  function pictureOptions() {
    const lighting = params.get("lighting") ?? "scene";
    if (lighting !== "scene" && lighting !== "none") {
      say(`lighting takes scene or none, not '${lighting}'`);
      return null;
    }
    const aaText = params.get("aa") ?? (params.has("scene") ? "2" : "1");
    const aa = /^\d+$/.test(aaText) ? Number(aaText) : NaN;
    if (!(aa >= 1 && aa <= 8)) {
      say(`aa takes a whole number from 1 to 8, not '${aaText}'`);
      return null;
    }
    return { palette: params.has("palette") ? 1 : 0, unlit: lighting === "none" ? 1 : 0, aa };
  }

  // ---- Drawing and playing ----------------------------------------------------

  function draw() {
    if (!scene) return;
    const start = performance.now();
    const camera = Number(cameraMenu.value);
    const pointer = call("viewer_draw", "number", ["number", "number"], [frame, camera]);
    const pixels = new Uint8ClampedArray(engine.HEAPU8.buffer, pointer, scene.width * scene.height * 4);
    context.putImageData(new ImageData(pixels, scene.width, scene.height), 0, 0);
    stats.drawMs.push(performance.now() - start);
    stats.frameStamps.push(start);
    if (stats.drawMs.length > 2000) {
      stats.drawMs.splice(0, 1000);
      stats.frameStamps.splice(0, 1000);
    }
    frameText.textContent = `frame ${frame.toFixed(1)} / ${scene.last}`;
    if (!playing) slider.value = String(Math.round(frame));
  }

  function onAnimationFrame(stamp) {
    if (!playing || !scene) return;
    if (lastStamp !== null) {
      frame += ((stamp - lastStamp) * framesPerSecond * Number(speedMenu.value)) / 1000;
      const length = scene.last - scene.first;
      if (frame > scene.last) frame = length > 0 ? scene.first + ((frame - scene.first) % length) : scene.first;
    }
    lastStamp = stamp;
    slider.value = String(Math.round(frame));
    draw();
    requestAnimationFrame(onAnimationFrame);
  }

  function play() {
    if (!scene || playing) return;
    playing = true;
    lastStamp = null;
    playButton.textContent = "pause";
    requestAnimationFrame(onAnimationFrame);
  }

  function stop() {
    playing = false;
    playButton.textContent = "play";
  }

  playButton.addEventListener("click", () => (playing ? stop() : play()));
  slider.addEventListener("input", () => {
    stop();
    frame = Number(slider.value);
    draw();
  });
  cameraMenu.addEventListener("change", draw);

  glbButton.addEventListener("click", async () => {
    const bytes = await exportGlb();
    if (!bytes) return;
    const link = document.createElement("a");
    link.href = URL.createObjectURL(new Blob([bytes], { type: "model/gltf-binary" }));
    link.download = scene.name.replace(/\.[^.]*$/, "") + ".glb";
    link.click();
    setTimeout(() => URL.revokeObjectURL(link.href), 10000);
  });

  async function exportGlb() {
    if (!scene) return null;
    const wasPlaying = playing;
    stop();
    glbButton.disabled = true;
    glbButton.textContent = "exporting...";
    await new Promise((d) => setTimeout(d, 0));
    try {
      engineErrors = [];
      const why = call("viewer_export_glb", "string", [], []);
      if (why) {
        say(`cannot export ${scene.name}: ${why}`);
        return null;
      }
      for (const line of engineErrors) say(line, "note");
      const pointer = call("viewer_glb_data", "number", [], []);
      const size = call("viewer_glb_size", "number", [], []);
      return engine.HEAPU8.slice(pointer, pointer + size);
    } finally {
      glbButton.disabled = false;
      glbButton.textContent = "Download .glb";
      draw();
      if (wasPlaying) play();
    }
  }

  // ---- Files from the visitor ---------------------------------------------------

  const fromFile = (file, path) => ({
    path: path || file.name,
    size: file.size,
    bytes: async () => new Uint8Array(await file.arrayBuffer()),
  });

  async function openInput(input) {
    const given = performance.now();
    const files = Array.from(input.files, (f) => fromFile(f, f.webkitRelativePath));
    input.value = "";
    if (files.length) {
      if (await openFiles(files, undefined, given)) play();
    }
  }
  for (const id of ["open-files", "open-folder", "open-more"])
    $(id).addEventListener("change", (e) => openInput(e.target));

  // A dropped folder is read whole, its files with their paths inside it.
  async function entryFiles(entry, prefix, out) {
    if (entry.isFile) {
      const file = await new Promise((done, fail) => entry.file(done, fail));
      out.push(fromFile(file, prefix + file.name));
    } else if (entry.isDirectory) {
      const reader = entry.createReader();
      for (;;) {
        const batch = await new Promise((done, fail) => reader.readEntries(done, fail));
        if (!batch.length) break;
        for (const e of batch) await entryFiles(e, `${prefix}${entry.name}/`, out);
      }
    }
  }

  const drop = $("drop");
  for (const type of ["dragenter", "dragover"])
    document.addEventListener(type, (e) => {
      e.preventDefault();
      drop.classList.add("over");
    });
  document.addEventListener("dragleave", (e) => {
    if (!e.relatedTarget) drop.classList.remove("over");
  });
  document.addEventListener("drop", async (e) => {
    const given = performance.now();
    e.preventDefault();
    drop.classList.remove("over");
    const entries = Array.from(e.dataTransfer.items || [], (i) => i.webkitGetAsEntry && i.webkitGetAsEntry())
      .filter(Boolean);
    const files = [];
    try {
      if (entries.length) for (const entry of entries) await entryFiles(entry, "", files);
      else for (const f of e.dataTransfer.files) files.push(fromFile(f));
    } catch (error) {
      say(`The dropped files could not be read: ${error.message || error}`);
      return;
    }
    if (files.length && (await openFiles(files, undefined, given))) play();
  });

  // ---- The test contract ----------------------------------------------------------

  window.kelpoViewReady = false;
  window.kelpoViewFrame = () => {
    if (!scene) return null;
    const pointer = call("viewer_draw", "number", ["number", "number"], [frame, Number(cameraMenu.value)]);
    return {
      width: scene.width,
      height: scene.height,
      rgba: engine.HEAPU8.slice(pointer, pointer + scene.width * scene.height * 4),
    };
  };
  window.kelpoViewGlb = exportGlb;
  window.kelpoViewStats = () => stats;

  // Where the viewer looks for a map beside its scene: the folder itself and
  // these inside it (in any case; the server is asked for the usual spellings).
  const mapFolders = ["", "texture/", "TEXTURE/", "Texture/", "textures/", "TEXTURES/",
                      "Textures/", "maps/", "MAPS/", "Maps/"];

  // The scene of the query and the maps its materials name, from beside it. A
  // map that is not there is no error: its material keeps its colour.
  async function openFromQuery(path) {
    const base = new URL(path, location.href);
    const bytes = await fetchBytes(path);
    const name = decodeURIComponent(base.pathname.split("/").pop());
    const files = [{ path: name, size: bytes.length, bytes: async () => bytes }];
    // The names come from the file itself: the engine reads it once for them.
    if (!engine) await startEngine();
    engine.FS.mkdirTree("/probe");
    engine.FS.writeFile(`/probe/${name}`, bytes);
    const loaded = call("viewer_load", "string", ["string"], [`/probe/${name}`]) === "";
    const maps = loaded ? call("viewer_maps", "string", [], []).split("\n").filter(Boolean) : [];
    call("viewer_close", null, [], []);
    for (const map of new Set(maps)) {
      const leaf = map.split(/[\\/]/).pop();
      if (!leaf || files.some((f) => f.path.toLowerCase() === leaf.toLowerCase())) continue;
      const spellings = [...new Set([leaf, leaf.toLowerCase(), leaf.toUpperCase()])];
      found: for (const folder of mapFolders) {
        for (const tried of spellings) {
          const response = await fetch(new URL(folder + encodeURIComponent(tried), base));
          if (!response.ok) continue;
          const mapBytes = new Uint8Array(await response.arrayBuffer());
          files.push({ path: folder + tried, size: mapBytes.length, bytes: async () => mapBytes });
          break found;
        }
      }
    }
    if (!(await openFiles(files, fitSize()))) return;
    const cameraName = params.get("camera");
    if (cameraName !== null && cameraName !== "auto") {
      const i = scene.cameras.indexOf(cameraName);
      if (i < 0) {
        say(`${name} has no camera '${cameraName}'; its cameras: ` +
            `${scene.cameras.join(", ") || "none"} (or auto)`);
        return;
      }
      cameraMenu.value = String(i);
    } else if (cameraName === "auto") {
      cameraMenu.value = "-1";
    }
    const frameText = params.get("frame");
    if (frameText !== null) {
      const n = /^-?\d+$/.test(frameText) ? Number(frameText) : NaN;
      if (!(n >= scene.first && n <= scene.last)) {
        say(`${name} has the frames ${scene.first} to ${scene.last}; ${frameText} is outside them`);
        return;
      }
      frame = n;
    }
    draw();
    window.kelpoViewReady = true;
  }

  // ---- Start-up ---------------------------------------------------------------------

  if (location.protocol === "file:") {
    say("This page was opened as a file, and browsers load no WebAssembly into such a page. " +
        "Serve its folder, then open http://127.0.0.1:8070/viewer.html :\n" +
        `python3 -m http.server --bind 127.0.0.1 --directory ` +
        `'${decodeURIComponent(location.pathname.replace(/\/[^/]*$/, "")).replace(/'/g, "'\\''")}' 8070`);
    loadingText.textContent = "";
  } else {
    const scenePath = params.get("scene");
    const ready = startEngine().then(() => {
      loadingText.textContent = "";
      window.kelpoViewLoaded = true;
    });
    ready
      .then(() => scenePath !== null && openFromQuery(scenePath))
      .catch((e) => say(e.message || String(e)));
  }
})();
