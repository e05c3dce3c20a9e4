// The dev server behind scripts/run-web as a hostile client meets it: malformed and escaping
// addresses are answered and the server goes on; nothing outside its folder is ever served.
import assert from 'node:assert/strict';
import {spawnSync} from 'node:child_process';
import {mkdirSync, mkdtempSync, rmSync, symlinkSync, writeFileSync} from 'node:fs';
import {connect} from 'node:net';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, test} from 'node:test';
import {fileURLToPath} from 'node:url';
import {serve} from './server.mjs';

let scratch;
let site;
let port;

// scratch/secret.txt beside the served folder scratch/site, and links out of it and within it.
before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'glasspane-server-'));
  const root = join(scratch, 'site');
  mkdirSync(join(root, 'icons'), {recursive: true});
  writeFileSync(join(scratch, 'secret.txt'), 'secret\n');
  writeFileSync(join(root, 'index.html'), '<p>the page</p>\n');
  writeFileSync(join(root, 'icons', 'a.png'), 'png');
  symlinkSync(join(scratch, 'secret.txt'), join(root, 'out.txt'));
  symlinkSync(scratch, join(root, 'up'));
  symlinkSync(join(root, 'index.html'), join(root, 'same.html'));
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
    assert.ok(!answer.body.includes('secret'), `${request} serves nothing from outside`);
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
    {args: [join(scratch, 'site'), String(port)], status: 1, says: /^glasspane: cannot serve on port \d+: EADDRINUSE\n$/},
  ]) {
    const run = spawnSync(process.execPath, [script, ...args], {encoding: 'utf8', timeout: 10_000});
    assert.equal(run.status, status, args.join(' '));
    assert.match(run.stderr, says);
  }
});
