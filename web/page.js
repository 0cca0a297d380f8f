// The page around the show's WebAssembly build: the canvas and the 80 x 25 text
// screen, the page's clock, the keyboard as PC scan codes, the sound through
// WebAudio, and the hooks a test drives the page by.
//
// The show runs on the main thread. Whenever it waits for show time to pass, the
// web host (platform/host/web.cpp) yields to the browser through the functions of
// Module.kelpo below and resumes when the page's clock has caught up.
//
// The query string:
//   ?clock=virtual  the virtual clock: time moves only through the show's waits,
//                   as fast as the show computes (frame for frame the native
//                   headless run)
//   ?at=MS          stop at show time MS; window.kelpoReady turns true then
//   ?mute           no sound and no "click to start" screen
//
// The page fetches the program and its data itself, for the progress bar and to
// name a file that did not load; demo.js then takes both from Module.
"use strict";

(function () {
  const params = new URLSearchParams(location.search);
  const virtualClock = params.get("clock") === "virtual";
  const mute = params.has("mute");
  const atText = params.get("at");
  const stopAt = atText !== null && /^\d+$/.test(atText) ? Number(atText) : -1;

  const width = 320;
  const height = 200;
  // A rAF step longer than this (a hidden tab, a stalled page) counts as this
  // long: the show pauses rather than rushing through what it missed.
  const longestStepMs = 250;
  // On the virtual clock the show hands the page back its main thread this often.
  const virtualSliceMs = 20;

  const canvas = document.getElementById("screen");
  const context = canvas.getContext("2d");
  const textElement = document.getElementById("text");
  const startButton = document.getElementById("start");
  const box = document.getElementById("screen-box");
  const intro = document.getElementById("intro");
  const message = document.getElementById("message");
  const notice = document.getElementById("notice");
  const muteButton = document.getElementById("mute");

  // demo.js, loaded after this script, takes its settings from here.
  const Module = (window.Module = {
    noInitialRun: true,
    print: (line) => textScreen.write(line + "\n"),
    printErr: (line) => console.error(line),
    onRuntimeInitialized: () => {
      runtimeReady = true;
      start();
    },
    onAbort: (what) => fail(`The show stopped with an error: ${what}`),
    onExit: (status) => {
      endSlice(presented);
      window.kelpoExitStatus = status;
      running = false;
      setReady();
    },
  });

  // ---- The 80 x 25 text screen --------------------------------------------

  const textScreen = {
    rows: [],
    row: 0,
    column: 0,
    clear() {
      this.rows = Array.from({ length: 25 }, () => []);
      this.row = 0;
      this.column = 0;
      this.render();
    },
    newLine() {
      this.column = 0;
      if (++this.row === 25) {
        this.rows.shift();
        this.rows.push([]);
        this.row = 24;
      }
    },
    write(text) {
      for (const c of text) {
        if (c === "\n") {
          this.newLine();
          continue;
        }
        if (c === "\r") {
          this.column = 0;
          continue;
        }
        if (this.column === 80) this.newLine();
        this.rows[this.row][this.column++] = c;
      }
      this.render();
    },
    text() {
      return this.rows
        .map((r) => Array.from(r, (c) => c || " ").join("").trimEnd())
        .join("\n")
        .replace(/\n+$/, "");
    },
    render() {
      textElement.textContent = this.text();
    },
  };
  textScreen.clear();

  function fitText() {
    const rowHeight = box.clientHeight / 25;
    // A monospace cell is about 0.6 of the font size wide.
    const size = Math.min(rowHeight / 1.15, box.clientWidth / 80 / 0.6);
    textElement.style.fontSize = size + "px";
    textElement.style.lineHeight = rowHeight + "px";
  }
  window.addEventListener("resize", fitText);
  fitText();

  function showMode(mode) {
    const graphics = mode === 0x13;
    canvas.hidden = !graphics;
    textElement.hidden = graphics;
  }

  // ---- Keys: DOM key codes to scan codes of set 1 ---------------------------

  // By place on the keyboard (KeyboardEvent.code), as set 1 numbers them. The
  // extended keys are sent with the 0xE0 prefix.
  const scanCodes = {};
  const extended = new Set();
  (function buildScanCodes() {
    const rows = [
      [0x01, ["Escape"]],
      [0x02, ["Digit1", "Digit2", "Digit3", "Digit4", "Digit5", "Digit6", "Digit7", "Digit8",
              "Digit9", "Digit0", "Minus", "Equal", "Backspace", "Tab"]],
      [0x10, ["KeyQ", "KeyW", "KeyE", "KeyR", "KeyT", "KeyY", "KeyU", "KeyI", "KeyO", "KeyP",
              "BracketLeft", "BracketRight", "Enter", "ControlLeft"]],
      [0x1e, ["KeyA", "KeyS", "KeyD", "KeyF", "KeyG", "KeyH", "KeyJ", "KeyK", "KeyL",
              "Semicolon", "Quote", "Backquote", "ShiftLeft", "Backslash"]],
      [0x2c, ["KeyZ", "KeyX", "KeyC", "KeyV", "KeyB", "KeyN", "KeyM", "Comma", "Period",
              "Slash", "ShiftRight", "NumpadMultiply", "AltLeft", "Space", "CapsLock"]],
      [0x3b, ["F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "NumLock",
              "ScrollLock", "Numpad7", "Numpad8", "Numpad9", "NumpadSubtract", "Numpad4",
              "Numpad5", "Numpad6", "NumpadAdd", "Numpad1", "Numpad2", "Numpad3", "Numpad0",
              "NumpadDecimal"]],
      [0x56, ["IntlBackslash"]],
    ];
    for (const [first, codes] of rows) codes.forEach((code, i) => (scanCodes[code] = first + i));
    const extendedKeys = {
      NumpadEnter: 0x1c, ControlRight: 0x1d, NumpadDivide: 0x35, AltRight: 0x38,
      Home: 0x47, ArrowUp: 0x48, PageUp: 0x49, ArrowLeft: 0x4b, ArrowRight: 0x4d,
      End: 0x4f, ArrowDown: 0x50, PageDown: 0x51, Insert: 0x52, Delete: 0x53,
    };
    for (const [code, make] of Object.entries(extendedKeys)) {
      scanCodes[code] = make;
      extended.add(code);
    }
  })();

  // The bytes wait here until the show's next poll point takes them.
  const keyBytes = [];
  function onKey(event) {
    // F11 and F12 stay the browser's (fullscreen, its tools), as the window
    // keeps them for itself.
    if (event.code === "F11" || event.code === "F12") return;
    const make = scanCodes[event.code];
    if (make === undefined || !running) return;
    event.preventDefault();
    const down = event.type === "keydown";
    if (extended.has(event.code)) keyBytes.push(0xe0);
    keyBytes.push(down ? make : make | 0x80);
  }
  window.addEventListener("keydown", onKey);
  window.addEventListener("keyup", onKey);

  // ---- Sound ---------------------------------------------------------------

  const sampleRate = 44100;
  let audio = null;  // {context, node, analyser, gain} once started
  let muted = false;

  // Throws, or rejects, when the browser refuses the sound.
  async function startSound() {
    const context = new AudioContext({ sampleRate, latencyHint: "interactive" });
    try {
      await context.audioWorklet.addModule("audio-worklet.js");
      const node = new AudioWorkletNode(context, "show-sound", {
        numberOfInputs: 0,
        numberOfOutputs: 1,
        outputChannelCount: [2],
      });
      // The analyser hears the show before the mute control does.
      const analyser = context.createAnalyser();
      analyser.fftSize = 2048;
      const gain = context.createGain();
      gain.gain.value = muted ? 0 : 1;
      node.connect(analyser);
      analyser.connect(gain);
      gain.connect(context.destination);
      if (context.state !== "running") await context.resume();
      // A browser may leave the context suspended without saying why.
      if (context.state !== "running") throw new Error(`the sound stays ${context.state}`);
      audio = { context, node, analyser, gain };
      window.kelpoAudio = audio;
    } catch (e) {
      context.close().catch(() => {});
      throw e;
    }
  }

  function setMuted(on) {
    muted = on;
    muteButton.textContent = on ? "sound off" : "sound on";
    muteButton.setAttribute("aria-pressed", String(on));
    if (audio) audio.gain.gain.value = on ? 0 : 1;
  }
  muteButton.addEventListener("click", () => setMuted(!muted));

  // ---- The page's clock and the show's slices of work -----------------------

  let running = false;
  let pageMs = 0;        // accumulated rAF time since the show started
  let lastStamp = null;
  let frameWaiter = null;
  const stats = {
    // Per slice of wasm work: [its ms, refreshes handed out in it, the page's
    // clock (ms) and the latest refresh when it ended].
    slices: [],
    rafSteps: [],         // ms between rAF callbacks
    lastRefresh: -1,
  };
  let sliceStart = null;
  let sliceRefreshes = 0;

  function startSlice() {
    sliceStart = performance.now();
    sliceRefreshes = stats.lastRefresh;
  }

  function endSlice(refresh) {
    if (sliceStart === null) return;
    stats.lastRefresh = refresh;
    stats.slices.push([performance.now() - sliceStart, refresh - sliceRefreshes, pageMs, refresh]);
    sliceStart = null;
  }

  function onAnimationFrame(stamp) {
    if (lastStamp !== null) {
      const step = stamp - lastStamp;
      stats.rafSteps.push(step);
      pageMs += Math.min(step, longestStepMs);
    }
    lastStamp = stamp;
    if (frameWaiter) {
      const wake = frameWaiter;
      frameWaiter = null;
      wake();
    }
    if (running) requestAnimationFrame(onAnimationFrame);
  }

  // Zero-delay turns of the event loop (setTimeout would wait 4 ms each).
  const turnChannel = new MessageChannel();
  const turnWaiters = [];
  turnChannel.port1.onmessage = () => turnWaiters.shift()();

  let ready = false;
  function setReady() {
    if (ready) return;
    ready = true;
    window.kelpoReady = true;
  }

  // ---- What the web host calls ----------------------------------------------

  const frameCopy = { indices: null, dac: null };
  let rgbaView = null;
  let presented = -1;

  Module.kelpo = {
    virtualClock,
    stopAt,
    pageTimeMs: () => pageMs,
    takeKey: () => (keyBytes.length ? keyBytes.shift() : -1),
    // Waits for the next animation frame, after which pageTimeMs has moved on.
    nextFrame(refresh) {
      endSlice(refresh);
      return new Promise((resolve) => {
        frameWaiter = () => {
          startSlice();
          resolve();
        };
      });
    },
    // One turn of the event loop, for the virtual clock.
    turn(refresh) {
      endSlice(refresh);
      return new Promise((resolve) => {
        turnWaiters.push(() => {
          startSlice();
          resolve();
        });
        turnChannel.port2.postMessage(0);
      });
    },
    sliceMs: virtualSliceMs,
    // The displayed refresh: RGBA pixels for the canvas; indices and 6-bit DAC
    // values for kelpoFrame. The views stay valid while the show does not run.
    present(rgba, indices, dac, refresh) {
      const heap = Module.HEAPU8.buffer;
      if (!rgbaView || rgbaView.data.buffer !== heap || rgbaView.data.byteOffset !== rgba) {
        const pixels = new Uint8ClampedArray(heap, rgba, width * height * 4);
        rgbaView = new ImageData(pixels, width, height);
      }
      context.putImageData(rgbaView, 0, 0);
      presented = refresh;
      frameCopy.indices = indices;
      frameCopy.dac = dac;
    },
    mode(mode) {
      if (mode === 0x03) textScreen.clear();
      showMode(mode);
    },
    sound(samples, frames) {
      if (!audio) return;
      const copy = Module.HEAP16.slice(samples >> 1, (samples >> 1) + 2 * frames);
      audio.node.port.postMessage(copy, [copy.buffer]);
    },
    stopped() {
      setReady();
    },
  };

  // ---- The test contract ----------------------------------------------------

  window.kelpoReady = false;
  window.kelpoFrame = function () {
    const indices = new Uint8Array(width * height);
    const palette = new Uint8Array(768);
    if (frameCopy.indices !== null) {
      indices.set(Module.HEAPU8.subarray(frameCopy.indices, frameCopy.indices + width * height));
      palette.set(Module.HEAPU8.subarray(frameCopy.dac, frameCopy.dac + 768));
    }
    return { width, height, indices, palette };
  };
  window.kelpoTrace = function () {
    let text = "";
    try {
      text = Module.FS.readFile("/kelpo.trace", { encoding: "utf8" });
    } catch (e) {
      return [];
    }
    const lines = text.split("\n");
    if (lines[lines.length - 1] === "") lines.pop();
    return lines;
  };
  window.kelpoText = () => textScreen.text();
  window.kelpoStats = () => ({ ...stats, pageMs });

  // ---- Start-up ---------------------------------------------------------------

  // The program's exit unwinds the show's stack with an exception, which
  // reaches the page from inside a resumed wait; it is no error here.
  const isExit = (e) => e && e.name === "ExitStatus";
  window.addEventListener("error", (e) => isExit(e.error) && e.preventDefault());
  window.addEventListener("unhandledrejection", (e) => isExit(e.reason) && e.preventDefault());

  let runtimeReady = false;
  let soundReady = mute;
  let failed = false;

  // A failure ends the page's start: its message replaces the start button and
  // the progress bar, and the page names it for tests as kelpoFailure.
  function fail(text, command) {
    if (failed) return;
    failed = true;
    running = false;
    document.body.classList.remove("playing");
    intro.hidden = false;
    startButton.hidden = true;
    muteButton.hidden = true;
    document.getElementById("loading").hidden = true;
    message.textContent = text;
    if (command) {
      const code = document.createElement("code");
      code.textContent = command;
      message.append(document.createElement("br"), code);
    }
    message.hidden = false;
    window.kelpoFailure = message.textContent;
  }

  function start() {
    if (failed || running || !runtimeReady || !soundReady) return;
    running = true;
    intro.hidden = true;
    document.body.classList.add("playing");
    showMode(0x03);
    if (!virtualClock) requestAnimationFrame(onAnimationFrame);
    startSlice();
    Module.callMain(mute ? ["--mute"] : []);
  }

  // A notice over the picture that goes by itself.
  function notify(text) {
    notice.textContent = text;
    notice.hidden = false;
    window.kelpoNotice = text;
    setTimeout(() => (notice.hidden = true), 8000);
  }

  // ---- Downloads ------------------------------------------------------------

  const progress = document.getElementById("progress");
  const progressText = document.getElementById("progress-text");
  const downloads = [];  // {loaded, total} per file

  function showProgress() {
    const loaded = downloads.reduce((sum, d) => sum + d.loaded, 0);
    const total = downloads.every((d) => d.total > 0)
      ? downloads.reduce((sum, d) => sum + d.total, 0) : 0;
    const mb = (n) => (n / 1e6).toFixed(1);
    if (total > 0) {
      progress.value = Math.min(loaded / total, 1);
      progressText.textContent = `loading the show: ${mb(loaded)} of ${mb(total)} MB`;
    } else {
      progress.removeAttribute("value");
      progressText.textContent = `loading the show: ${mb(loaded)} MB`;
    }
  }

  class LoadError extends Error {}

  // The file's bytes, counted into the progress bar as they arrive.
  async function download(name) {
    const entry = { loaded: 0, total: 0 };
    downloads.push(entry);
    let response;
    try {
      response = await fetch(name);
    } catch (e) {
      throw new LoadError(`${name} did not load: the connection failed (${e.message}).`);
    }
    if (!response.ok) {
      throw new LoadError(`${name} did not load: the server answered ` +
                          `${response.status} ${response.statusText}`.trimEnd() + ".");
    }
    entry.total = Number(response.headers.get("Content-Length")) || 0;
    showProgress();
    const parts = [];
    try {
      const reader = response.body.getReader();
      for (;;) {
        const { done, value } = await reader.read();
        if (done) break;
        parts.push(value);
        entry.loaded += value.length;
        showProgress();
      }
    } catch (e) {
      throw new LoadError(`${name} did not load whole: the connection broke (${e.message}).`);
    }
    const bytes = new Uint8Array(entry.loaded);
    let at = 0;
    for (const part of parts) {
      bytes.set(part, at);
      at += part.length;
    }
    entry.total = entry.loaded;
    showProgress();
    return bytes.buffer;
  }

  function loadScript(name) {
    return new Promise((done, failLoad) => {
      const script = document.createElement("script");
      script.src = name;
      script.onload = done;
      // A script element tells nothing of why: a second request asks.
      script.onerror = () => {
        fetch(name).then(
          (r) => failLoad(new LoadError(`${name} did not load: the server answered ` +
                                        `${r.status} ${r.statusText}`.trimEnd() + ".")),
          (e) => failLoad(new LoadError(`${name} did not load: the connection failed (${e.message}).`)));
      };
      document.body.append(script);
    });
  }

  async function load() {
    const [wasm, data] = await Promise.all([download("demo.wasm"), download("demo.data")]);
    Module.wasmBinary = wasm;
    Module.getPreloadedPackage = () => data;
    progressText.textContent = "starting the show...";
    await loadScript("demo.js");
  }

  if (location.protocol === "file:") {
    // Browsers fetch nothing for a page opened from a file, so say how to serve it.
    const folder = decodeURIComponent(location.pathname.replace(/\/[^/]*$/, "")) || "/";
    fail("This page was opened as a file, and browsers load no WebAssembly into such " +
         "a page. Serve its folder, then open http://127.0.0.1:8070/ :",
         `python3 -m http.server --bind 127.0.0.1 --directory '${folder.replace(/'/g, "'\\''")}' 8070`);
  } else if (typeof WebAssembly !== "object" || typeof WebAssembly.instantiate !== "function") {
    fail("This browser runs no WebAssembly, or it is turned off, and the show is built " +
         "as WebAssembly: turn it on, or open the page in a browser that has it.");
  } else {
    load().catch((e) => fail(e instanceof LoadError ? e.message
                                                    : `The show did not start: ${e.message || e}`));
  }

  if (mute) {
    startButton.hidden = true;
    muteButton.hidden = true;
  } else {
    startButton.addEventListener("click", async () => {
      if (startButton.disabled) return;
      startButton.disabled = true;
      startButton.textContent = runtimeReady ? "starting..." : "starting once loaded...";
      try {
        await startSound();
      } catch (e) {
        notify(`The browser did not let the page play sound (${e.message || e}): ` +
               "the show plays without it.");
        muteButton.hidden = true;
      }
      soundReady = true;
      start();
    });
  }

  // The controls show while the mouse moves, and go once it rests.
  let restTimer = null;
  document.addEventListener("mousemove", () => {
    document.body.classList.add("awake");
    clearTimeout(restTimer);
    restTimer = setTimeout(() => document.body.classList.remove("awake"), 2000);
  });

  document.getElementById("fullscreen").addEventListener("click", () => {
    if (document.fullscreenElement) document.exitFullscreen();
    else document.documentElement.requestFullscreen().then(fitText, () => {});
  });
  document.addEventListener("fullscreenchange", fitText);

})();
