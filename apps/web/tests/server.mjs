// A small static server for the browser build, on 127.0.0.1 only. `node server.mjs DIR [PORT]`
// serves DIR and prints its address; tests import serve() and take a free port.
// It serves regular files inside DIR and nothing else: a path that leads out of it (by "..", an
// encoded separator or a symbolic link) is not found, a malformed address is answered 400, and
// no request ends the server. Each answer carries its file's ETag, so a browser revalidates a
// kept copy (a 304) instead of fetching it again, and a rebuilt file is always seen.
import {createReadStream} from 'node:fs';
import {realpath, stat} from 'node:fs/promises';
import {createServer} from 'node:http';
import {extname, join, normalize, sep} from 'node:path';
import {fileURLToPath} from 'node:url';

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

// The file a request's path names inside `root` (its real path), or null when there is none
// there; throws URIError on a malformed escape.
async function fileOf(root, pathname) {
  const path = decodeURIComponent(pathname);
  if (path.includes('\0')) throw new URIError('a NUL in the path');
  const named = normalize(join(root, path.endsWith('/') ? path + 'index.html' : path));
  const inside = (file) => file.startsWith(root + sep);
  if (!inside(named)) return null;
  const file = await realpath(named).catch(() => null);  // where a link really leads
  if (!file || !inside(file)) return null;
  const info = await stat(file).catch(() => null);
  return info && info.isFile() ? {file, info} : null;
}

// Serves `directory`; `served` (when given) is called with the path, status and body bytes of
// every answer, for whoever counts what a page loads.
export async function serve(directory, port = 0, served = () => {}) {
  const root = await realpath(directory);
  const server = createServer(async (request, response) => {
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
      try {
        found = await fileOf(root, new URL(request.url, 'http://127.0.0.1').pathname);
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
    if (socket.writable) socket.end('HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n');
    else socket.destroy();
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
  try {
    const {address} = await serve(directory, Number(port ?? 8080));
    console.log(`glasspane is served at ${address} (Ctrl+C ends it)`);
  } catch (error) {
    console.error(`glasspane: cannot serve on port ${port ?? 8080}: ${error.code ?? error.message}`);
    process.exit(FailureExitCode);
  }
}
