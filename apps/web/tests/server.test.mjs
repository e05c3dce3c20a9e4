// The dev server behind scripts/run-web as a hostile client meets it: malformed and escaping
// addresses are answered and the server goes on; nothing outside its folder is ever served, nor
// anything in it that is not the page's own; idle connections are closed and never crowd out a
// page.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {connect} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {PageFiles, serve} from './server.mjs';

let scratch;
let site;
let port;

// scratch/secret.txt beside the served folder scratch/site, and links out of it and within it;
// in it the build's own files, which the page's list leaves out (and the links it names).
before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'glasspane-server-'));
  const root = join(scratch, 'site');
  mkdirSync(join(root, 'icons'), {recursive: true});
  mkdirSync(join(root, 'CMakeFiles', 'glasspane.dir'), {recursive: true});
  writeFileSync(join(scratch, 'secret.txt'), 'secret\n');
  writeFileSync(join(root, 'index.html'), '<p>the page</p>\n');
  writeFileSync(join(root, 'icons', 'a.png'), 'png');
  writeFileSync(join(root, 'Makefile'), `# secret: ${scratch}\n`);
  writeFileSync(join(root, 'cmake_install.cmake'), `# secret: ${scratch}\n`);
  writeFileSync(join(root, 'web-libs.versions'), 'secret\n');
  writeFileSync(join(root, 'CMakeFiles', 'glasspane.dir', 'link.js'), 'secret\n');
  symlinkSync(join(scratch, 'secret.txt'), join(root, 'out.txt'));
  symlinkSync(scratch, join(root, 'up'));
  symlinkSync(join(root, 'index.html'), join(root, 'same.html'));
  writeFileSync(join(root, PageFiles),
    ['index.html', 'icons/a.png', 'same.html', 'out.txt', 'up/secret.txt', 'icons', 'gone.js', ''].join('\n'));
  site = await serve(root);
  port = site.server.address().port;
});

after(() => {
  site?.server.close();
  if (scratch) rmSync(scratch, {recursive: true, force: true});
});

// One request sent as written, no client's normalising: its status and body.
function raw(requestLine, headers = '') {
  return new Promise((done, fail) => {
    const socket = connect(port, '127.0.0.1');
    let text = '';
    socket.on('data', (chunk) => { text += chunk; });
    socket.on('end', () => {
      const status = Number(text.split(' ')[1]);
      done({status, body: text.slice(text.indexOf('\r\n\r\n') + 4)});
    });
    socket.on('error', fail);
    socket.setTimeout(5000, () => {
      socket.destroy();
      fail(new Error(`${requestLine}: no answer`));
    });
    socket.write(`${requestLine}\r\nHost: 127.0.0.1\r\nConnection: close\r\n${headers}\r\n`);
  });
}

test('answers every request, malformed or escaping, and goes on serving', async () => {
  const cases = [
    {request: 'GET /%E0%A4%A HTTP/1.1', status: 400},  // a cut UTF-8 sequence
    {request: 'GET /a%ZZ HTTP/1.1', status: 400},      // not an escape at all
    {request: 'GET /%00 HTTP/1.1', status: 400},
    {request: 'GET /../secret.txt HTTP/1.1', status: 404},
    {request: 'GET /%2e%2e/secret.txt HTTP/1.1', status: 404},
    {request: 'GET /icons%2F..%2F..%2Fsecret.txt HTTP/1.1', status: 404},
    {request: 'GET /icons/..%5C..%5Csecret.txt HTTP/1.1', status: 404},
    {request: 'GET http://elsewhere/../secret.txt HTTP/1.1', status: 404},
    {request: 'GET /out.txt HTTP/1.1', status: 404},     // a link to a file outside
    {request: 'GET /up/secret.txt HTTP/1.1', status: 404},  // through a link to a folder outside
    {request: 'GET /icons HTTP/1.1', status: 404},      // a folder is not a file
    {request: 'GET /gone.js HTTP/1.1', status: 404},    // listed, but not built
    // The build's own files beside the page, which name the machine's folders.
    {request: 'GET /Makefile HTTP/1.1', status: 404},
    {request: 'GET /cmake_install.cmake HTTP/1.1', status: 404},
    {request: 'GET /web-libs.versions HTTP/1.1', status: 404},
    {request: 'GET /CMakeFiles/glasspane.dir/link.js HTTP/1.1', status: 404},
    {request: `GET /${PageFiles} HTTP/1.1`, status: 404},
    {request: 'GET /icons/../Makefile HTTP/1.1', status: 404},
    {request: 'GET /./Makefile HTTP/1.1', status: 404},
    {request: 'POST /index.html HTTP/1.1', status: 405},
    {request: 'GARBAGE', status: 400},
    {request: 'GET / HTTP/1.1', status: 200, body: '<p>the page</p>\n'},
    {request: 'GET /index.html?text=a%ZZ HTTP/1.1', status: 200, body: '<p>the page</p>\n'},
    {request: 'GET /same.html HTTP/1.1', status: 200, body: '<p>the page</p>\n'},  // a link within
    {request: 'GET /icons/a.png HTTP/1.1', status: 200, body: 'png'},
    {request: 'HEAD /icons/a.png HTTP/1.1', status: 200, body: ''},
  ];
  for (const {request, status, body} of cases) {
    const answer = await raw(request);
    assert.equal(answer.status, status, request);
    assert.ok(!answer.body.includes('secret'), `${request} serves nothing from outside the page`);
    if (body !== undefined) assert.equal(answer.body, body, request);
  }
  assert.equal((await raw('GET /icons/a.png HTTP/1.1')).status, 200, 'still serving');
});

test('a kept copy is revalidated: 304 while the file is unchanged', async () => {
  const first = await fetch(`${site.address}index.html`);
  const tag = first.headers.get('etag');
  assert.ok(tag);
  assert.equal(first.headers.get('cache-control'), 'no-cache');
  assert.equal((await raw('GET /index.html HTTP/1.1', `If-None-Match: ${tag}\r\n`)).status, 304);
  assert.equal((await raw('GET /index.html HTTP/1.1', 'If-None-Match: "other"\r\n')).status, 200);
});

test('the command line refuses what it cannot serve with one line', () => {
  const script = fileURLToPath(new URL('./server.mjs', import.meta.url));
  for (const {args, status, says} of [
    {args: [], status: 2, says: /^usage: node server\.mjs DIRECTORY \[PORT\]\n$/},
    {args: [join(scratch, 'nothing')], status: 2, says: /^glasspane: .*nothing is not a folder to serve\n$/},
    {args: [join(scratch, 'secret.txt')], status: 2, says: /is not a folder to serve\n$/},
    {args: [scratch], status: 2, says: /^glasspane: .* holds no page_files\.txt: it is not the browser page as the web preset builds it\n$/},
    {args: [join(scratch, 'site'), String(port)], status: 1, says: /^glasspane: cannot serve on port \d+: EADDRINUSE\n$/},
  ]) {
    const run = spawnSync(process.execPath, [script, ...args], {encoding: 'utf8', timeout: 10_000});
    assert.equal(run.status, status, args.join(' '));
    assert.match(run.stderr, says);
  }
});

// A connection to `port`, once it is open.
function opened(port) {
  return new Promise((done, fail) => {
    const socket = connect(port, '127.0.0.1', () => done(socket));
    socket.on('error', fail);
  });
}

function connectionsOf(server) {
  return new Promise((done, fail) => server.getConnections((error, count) => error ? fail(error) : done(count)));
}

test('a connection that sends no request in time is closed', async () => {
  const quick = await serve(join(scratch, 'site'), 0, undefined, {idleSeconds: 0.3});
  const quickPort = quick.server.address().port;
  try {
    for (const {what, sends} of [
      {what: 'nothing', sends: ''},
      {what: 'half a request line', sends: 'GET /ind'},
      {what: 'headers that never end', sends: 'GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n'},
      {what: 'one request, then nothing on the kept connection',
        sends: 'GET /index.html HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n'},
    ]) {
      const socket = await opened(quickPort);
      socket.on('data', () => {});
      socket.on('error', () => {});
      socket.write(sends);
      // Closed well within the patience of this test, which is many idle times.
      const closed = await new Promise((done) => {
        const patience = setTimeout(() => done(false), 5000);
        socket.on('close', () => {
          clearTimeout(patience);
          done(true);
        });
      });
      socket.destroy();
      assert.ok(closed, `${what}: the connection is closed`);
    }
  } finally {
    quick.server.close();
  }
});

test('idle connections past the most held make room for a page', async () => {
  const bounded = await serve(join(scratch, 'site'), 0, undefined, {idleSeconds: 60, mostHeld: 8});
  const boundedPort = bounded.server.address().port;
  const idle = [];
  try {
    for (let i = 0; i < 40; ++i) idle.push(await opened(boundedPort));
    for (const socket of idle) socket.on('error', () => {});
    const answer = await fetch(`http://127.0.0.1:${boundedPort}/index.html`);
    assert.equal(answer.status, 200);
    assert.equal(await answer.text(), '<p>the page</p>\n');
    const held = await connectionsOf(bounded.server);
    assert.ok(held <= 8, `${held} connections held, at most 8`);
  } finally {
    for (const socket of idle) socket.destroy();
    bounded.server.closeAllConnections();
    bounded.server.close();
  }
});
