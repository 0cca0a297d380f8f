// Headless Chromium driven through the DevTools protocol over a pipe
// (--remote-debugging-pipe: JSON messages separated by NUL bytes on file
// descriptors 3 and 4), with nothing to install beyond Debian's chromium.
import { spawn, execFileSync } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

export function findChromium() {
  for (const name of ["chromium", "chromium-browser", "google-chrome"]) {
    try {
      return execFileSync("sh", ["-c", `command -v ${name}`], { encoding: "utf8" }).trim();
    } catch {}
  }
  return null;
}

export class Browser {
  static async launch() {
    const binary = findChromium();
    if (!binary) throw new Error("no chromium on PATH");
    const profile = mkdtempSync(join(tmpdir(), "kelpo-chromium-"));
    const args = [
      "--headless",
      "--disable-gpu",
      "--no-first-run",
      "--no-default-browser-check",
      "--disable-background-networking",
      "--disable-component-update",
      "--disable-sync",
      "--disable-extensions",
      // Pages are not throttled in the background: the tests run several at once.
      "--disable-background-timer-throttling",
      "--disable-renderer-backgrounding",
      "--disable-backgrounding-occluded-windows",
      `--user-data-dir=${profile}`,
      "--remote-debugging-pipe",
      "about:blank",
    ];
    // Chromium's sandbox cannot start as root.
    if (process.getuid && process.getuid() === 0) args.unshift("--no-sandbox");
    const child = spawn(binary, args, { stdio: ["ignore", "ignore", "pipe", "pipe", "pipe"] });
    let errors = "";
    child.stderr.on("data", (d) => (errors = (errors + d).slice(-4000)));
    const browser = new Browser(child, profile, () => errors);
    await browser.send("Target.setDiscoverTargets", { discover: true });
    return browser;
  }

  constructor(child, profile, errors) {
    this.child = child;
    this.profile = profile;
    this.errors = errors;
    this.nextId = 1;
    this.pending = new Map();
    this.listeners = new Set();
    let buffer = Buffer.alloc(0);
    child.stdio[4].on("data", (data) => {
      buffer = Buffer.concat([buffer, data]);
      let end;
      while ((end = buffer.indexOf(0)) >= 0) {
        const message = JSON.parse(buffer.subarray(0, end).toString("utf8"));
        buffer = buffer.subarray(end + 1);
        this.dispatch(message);
      }
    });
    this.exited = new Promise((done) => child.once("exit", done));
    this.exited.then(() => {
      for (const { fail } of this.pending.values())
        fail(new Error("chromium exited: " + this.errors()));
      this.pending.clear();
    });
  }

  dispatch(message) {
    if (message.id !== undefined) {
      const waiter = this.pending.get(message.id);
      this.pending.delete(message.id);
      if (!waiter) return;
      if (message.error) waiter.fail(new Error(`${waiter.method}: ${message.error.message}`));
      else waiter.done(message.result);
      return;
    }
    for (const listener of this.listeners) listener(message);
  }

  send(method, params = {}, sessionId = undefined) {
    const id = this.nextId++;
    const message = { id, method, params };
    if (sessionId) message.sessionId = sessionId;
    return new Promise((done, fail) => {
      this.pending.set(id, { done, fail, method });
      this.child.stdio[3].write(JSON.stringify(message) + "\0");
    });
  }

  async newPage() {
    const { targetId } = await this.send("Target.createTarget", { url: "about:blank" });
    const { sessionId } = await this.send("Target.attachToTarget", { targetId, flatten: true });
    const page = new Page(this, targetId, sessionId);
    await page.send("Page.enable");
    await page.send("Runtime.enable");
    return page;
  }

  async close() {
    try {
      await Promise.race([this.send("Browser.close"), new Promise((d) => setTimeout(d, 3000))]);
    } catch {}
    // Chromium still writes its profile while it shuts down: the folder goes
    // once it has exited, and again if a late write refilled it.
    await Promise.race([this.exited, new Promise((d) => setTimeout(d, 3000))]);
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill("SIGKILL");
    await this.exited;
    rmSync(this.profile, { recursive: true, force: true, maxRetries: 10, retryDelay: 100 });
  }
}

export class Page {
  constructor(browser, targetId, sessionId) {
    this.browser = browser;
    this.targetId = targetId;
    this.sessionId = sessionId;
    this.console = [];
    this.exceptions = [];
    browser.listeners.add((m) => {
      if (m.sessionId !== sessionId) return;
      if (m.method === "Runtime.consoleAPICalled")
        this.console.push(m.params.args.map((a) => a.value ?? a.description).join(" "));
      if (m.method === "Runtime.exceptionThrown")
        this.exceptions.push(m.params.exceptionDetails.exception?.description ??
                             m.params.exceptionDetails.text);
    });
  }

  send(method, params = {}) {
    return this.browser.send(method, params, this.sessionId);
  }

  async goto(url) {
    const loaded = new Promise((done) => {
      const listener = (m) => {
        if (m.sessionId === this.sessionId && m.method === "Page.loadEventFired") {
          this.browser.listeners.delete(listener);
          done();
        }
      };
      this.browser.listeners.add(listener);
    });
    const result = await this.send("Page.navigate", { url });
    if (result.errorText) throw new Error(`cannot open ${url}: ${result.errorText}`);
    await loaded;
  }

  // The value of a JS expression (awaited when it is a promise), as JSON.
  async evaluate(expression) {
    const { result, exceptionDetails } = await this.send("Runtime.evaluate", {
      expression,
      awaitPromise: true,
      returnByValue: true,
      userGesture: true,
    });
    if (exceptionDetails)
      throw new Error(`${expression}: ${exceptionDetails.exception?.description ?? exceptionDetails.text}`);
    return result.value;
  }

  async waitFor(expression, timeoutMs, what = expression) {
    const end = Date.now() + timeoutMs;
    for (;;) {
      if (await this.evaluate(`!!(${expression})`)) return;
      if (Date.now() > end) {
        throw new Error(`timed out after ${timeoutMs} ms waiting for ${what}` +
                        (this.exceptions.length ? `; page errors: ${this.exceptions.join("; ")}` : ""));
      }
      await new Promise((d) => setTimeout(d, 50));
    }
  }

  async key(code, key, keyCode) {
    for (const type of ["keyDown", "keyUp"])
      await this.send("Input.dispatchKeyEvent", { type, code, key, windowsVirtualKeyCode: keyCode });
  }

  async click(x, y) {
    for (const type of ["mousePressed", "mouseReleased"])
      await this.send("Input.dispatchMouseEvent", { type, x, y, button: "left", clickCount: 1 });
  }

  // Clicks the middle of the element that `selector` finds.
  async clickOn(selector) {
    const at = await this.evaluate(`(() => { const r = document.querySelector(${JSON.stringify(selector)})
      .getBoundingClientRect(); return [r.x + r.width / 2, r.y + r.height / 2]; })()`);
    await this.click(at[0], at[1]);
  }

  // Runs `source` in every document the page opens next, before the page's own scripts.
  async beforeScripts(source) {
    await this.send("Page.addScriptToEvaluateOnNewDocument", { source });
  }

  async screenshot() {
    const { data } = await this.send("Page.captureScreenshot", { format: "png" });
    return Buffer.from(data, "base64");
  }

  async close() {
    await this.browser.send("Target.closeTarget", { targetId: this.targetId });
  }
}
