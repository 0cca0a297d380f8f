// Serves a folder over HTTP on 127.0.0.1 only: the web pages need to be served
// (browsers fetch neither .wasm nor the data file, nor run an audio worklet, for
// a page opened as a file).
//
//   node scripts/serve-web.mjs DIR [PORT]     (PORT 0: any free one)
//
// Imported, serve(dir, port) resolves to the running server.
import { createServer } from "node:http";
import { readFile } from "node:fs/promises";
import { extname, join, normalize, resolve, sep } from "node:path";
import { pathToFileURL } from "node:url";

const types = {
  ".html": "text/html; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".wasm": "application/wasm",
  ".data": "application/octet-stream",
};

export function serve(dir, port = 0) {
  const root = resolve(dir);
  const server = createServer(async (request, response) => {
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, "http://localhost").pathname);
    } catch {
      // A malformed address (a lone "%", say) is the asker's fault, not the server's end.
      response.writeHead(400).end("bad request");
      return;
    }
    const file = normalize(join(root, path === "/" ? "index.html" : path));
    if (file !== root && !file.startsWith(root + sep)) {
      response.writeHead(403).end();
      return;
    }
    try {
      const body = await readFile(file);
      response.writeHead(200, {
        "Content-Type": types[extname(file)] || "application/octet-stream",
        "Content-Length": body.length,
        "Cache-Control": "no-cache",
      });
      response.end(body);
    } catch {
      response.writeHead(404).end("not found");
    }
  });
  return new Promise((done, fail) => {
    server.once("error", fail);
    server.listen(port, "127.0.0.1", () => done(server));
  });
}

if (import.meta.url === pathToFileURL(process.argv[1]).href) {
  const [dir, port] = process.argv.slice(2);
  if (!dir) {
    console.error("usage: node scripts/serve-web.mjs DIR [PORT]");
    process.exit(2);
  }
  const server = await serve(dir, Number(port || 8070));
  const at = `http://127.0.0.1:${server.address().port}/`;
  console.log(`Serving ${dir}: the show at ${at}, the scene page at ${at}viewer.html (Ctrl+C ends)`);
}
