// A small static server for the browser build, on 127.0.0.1 only. `node server.mjs DIR [PORT]`
// serves DIR and prints its address; tests import serve() and take a free port.
// It serves the page's own files and nothing else: those the build lists in DIR's PageFiles (the
// page, its scripts, programs, faces and icons; never the build's own files beside them, whose
// text names the machine's folders), each a regular file inside DIR. A path that leads out of
// it (by "..", an encoded separator or a symbolic link) is not found, a malformed address is
// answered 400, and no request ends the server. A connection that sends no request within
// IdleSeconds is closed, and at most MostHeld are held: a new one makes room by closing the
// oldest that has no request in hand, so idle connections never crowd out a page. Each answer
// carries its file's ETag, so a browser revalidates a kept copy (a 304) instead of fetching it
// again, and a rebuilt file is always seen.
import {createReadStream} from 'node:fs';
import {readFile, realpath, stat} from 'node:fs/promises';
import {createServer} from 'node:http';
import {extname, join, normalize, relative, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

// The list of the page's files, one a line, relative to the folder (apps/web/make_service_worker.cmake
// writes it with the service worker).
export const PageFiles = 'page_files.txt';
const IdleSeconds = 5;
const MostHeld = 256;

const types = {
  '.html': 'text/html; charset=utf-8',
  '.js': 'text/javascript; charset=utf-8',
  '.mjs': 'text/javascript; charset=utf-8',
  '.css': 'text/css; charset=utf-8',
  '.wasm': 'application/wasm',
  '.png': 'image/png',
  '.json': 'application/json',
  '.webmanifest': 'application/manifest+json',
  '.ttf': 'font/ttf',
  '.otf': 'font/otf',
  '.woff2': 'font/woff2',
};

function answer(response, status, text, headers = {}) {
  response.writeHead(status, {'Content-Type': 'text/plain; charset=utf-8', ...headers});
  response.end(text + '\n');
}

// The page's files as the build lists them in `root`, read at each request so that a rebuild
// is followed; throws when there is no list.
async function pageFiles(root) {
  const list = await readFile(join(root, PageFiles), 'utf8');
  return new Set(list.split('\n').filter((line) => line !== ''));
}

// The file a request's path names inside `root` (its real path), or null when there is none
// there or it is none of `page`'s files; throws URIError on a malformed escape.
async function fileOf(root, pathname, page) {
  const path = decodeURIComponent(pathname);
  if (path.includes('\0')) throw new URIError('a NUL in the path');
  const named = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
  const inside = (file) => file.startsWith(root + sep);
  if (!inside(named) || !page.has(relative(root, named).split(sep).join('/'))) return null;
  const file = await realpath(named).catch(() => null);  // where a link really leads
  if (!file || !inside(file)) return null;
  const info = await stat(file).catch(() => null);
  return info && info.isFile() ? {file, info} : null;
}

// Serves `directory`; `served` (when given) is called with the path, status and body bytes of
// every answer, for whoever counts what a page loads. `idleSeconds` and `mostHeld` stand in for
// IdleSeconds and MostHeld (the tests' shorter wait). Throws when the folder has no PageFiles.
export async function serve(directory, port = 0, served = () => {},
  {idleSeconds = IdleSeconds, mostHeld = MostHeld} = {}) {
  const root = await realpath(directory);
  await pageFiles(root);
  const idle = idleSeconds * 1000;
  // No request's headers take longer than `idle` to come, nor does a kept-alive connection wait
  // longer for its next request; a socket silent for `idle` (one that never sent a byte, or
  // stopped reading its answer) is closed.
  const server = createServer({headersTimeout: idle, requestTimeout: 2 * idle,
    connectionsCheckingInterval: Math.min(idle, 1000) / 2}, async (request, response) => {
    let bytes = 0;
    const write = response.write.bind(response);
    const end = response.end.bind(response);
    const count = (chunk) => {
      if (chunk && typeof chunk !== 'function') bytes += Buffer.byteLength(chunk);
    };
    response.write = (chunk, ...rest) => {
      count(chunk);
      return write(chunk, ...rest);
    };
    response.end = (chunk, ...rest) => {
      count(chunk);
      return end(chunk, ...rest);
    };
    response.on('finish', () => served(request.url, response.statusCode, bytes));
    try {
      if (request.method !== 'GET' && request.method !== 'HEAD') {
        answer(response, 405, 'only GET and HEAD', {Allow: 'GET, HEAD'});
        return;
      }
      let found;
      const page = await pageFiles(root).catch(() => null);
      if (!page) {
        answer(response, 500, `the server failed: the folder holds no ${PageFiles} (it is not the page as built)`);
        return;
      }
      try {
        found = await fileOf(root, new URL(request.url, 'http://127.0.0.1').pathname, page);
      } catch (error) {
        if (!(error instanceof URIError || error instanceof TypeError)) throw error;
        answer(response, 400, 'bad request: a malformed address');
        return;
      }
      if (!found) {
        answer(response, 404, 'not found');
        return;
      }
      const {file, info} = found;
      const tag = `"${info.size.toString(16)}-${Math.floor(info.mtimeMs).toString(16)}"`;
      const headers = {
        'Content-Type': types[extname(file)] ?? 'application/octet-stream',
        'Cache-Control': 'no-cache',
        'ETag': tag,
      };
      if (request.headers['if-none-match'] === tag) {
        response.writeHead(304, headers);
        response.end();
        return;
      }
      response.writeHead(200, {...headers, 'Content-Length': info.size});
      if (request.method === 'HEAD') {
        response.end();
        return;
      }
      const stream = createReadStream(file);
      stream.on('error', () => response.destroy());  // the file went away while it was read
      stream.pipe(response);
    } catch (error) {
      if (!response.headersSent) answer(response, 500, 'the server failed: ' + error.message);
      else response.destroy();
    }
  });
  server.on('clientError', (error, socket) => {
    if (error.code === 'ERR_HTTP_REQUEST_TIMEOUT' || !socket.writable) socket.destroy();
    else socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
  });
  server.timeout = idle;
  server.keepAliveTimeout = idle;
  // The connections held, oldest first; those with a request in hand are busy.
  const held = new Set();
  const busy = new WeakSet();
  server.on('connection', (socket) => {
    if (held.size >= mostHeld) {
      const oldestIdle = [...held].find((other) => !busy.has(other));
      if (!oldestIdle) {
        socket.destroy();  // every one is answering: this one waits for none of them
        return;
      }
      oldestIdle.destroy();
      held.delete(oldestIdle);
    }
    held.add(socket);
    socket.on('close', () => held.delete(socket));
  });
  server.on('request', (request, response) => {
    busy.add(request.socket);
    response.on('close', () => busy.delete(request.socket));
  });
  return new Promise((done, fail) => {
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => {
      done({server, address: `http://127.0.0.1:${server.address().port}/`});
    });
  });
}

const UsageExitCode = 2;    // no folder, or not a folder
const FailureExitCode = 1;  // the port cannot be had

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const [directory, port] = process.argv.slice(2);
  if (!directory) {
    console.error('usage: node server.mjs DIRECTORY [PORT]');
    process.exit(UsageExitCode);
  }
  const info = await stat(directory).catch(() => null);
  if (!info || !info.isDirectory()) {
    console.error(`glasspane: ${directory} is not a folder to serve`);
    process.exit(UsageExitCode);
  }
  const listed = await stat(join(directory, PageFiles)).catch(() => null);
  if (!listed || !listed.isFile()) {
    console.error(`glasspane: ${directory} holds no ${PageFiles}: it is not the browser page as the web preset builds it`);
    process.exit(UsageExitCode);
  }
  try {
    const {address} = await serve(directory, Number(port ?? 8080));
    console.log(`glasspane is served at ${address} (Ctrl+C ends it)`);
  } catch (error) {
    console.error(`glasspane: cannot serve on port ${port ?? 8080}: ${error.code ?? error.message}`);
    process.exit(FailureExitCode);
  }
}
