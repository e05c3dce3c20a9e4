// The browser build as a person meets it, in headless Chromium: frames arrive, the canvas shows
// exactly the emulated PC's picture, the 4:3 box scaled sharply, the blend key, Esc leaving the
// credits, your own words through ?text= and through the page's box, full screen, the saved
// picture, the page offline and opened as a file, and what its first load weighs.
//   GLASSPANE_WEB_DIR       the built pages (index.html, test.html, .js, .wasm)
//   GLASSPANE_SNAPSHOT      the native glasspane-snapshot tool
//   GLASSPANE_PAGES         the native glasspane-pages, whose pages the browser's must equal
//   CHROMIUM                the browser (default: chromium on PATH)
//   GLASSPANE_WEB_CASE      only the case of this name (each is a CTest test); all when unset
// `node web.test.mjs --list` prints the cases' names, a line each, and runs none: CTest makes
// its tests from that list, so a case is named here alone.
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';
import {inflateSync} from 'node:zlib';
import {after, before, describe, test} from 'node:test';
import {serve} from './server.mjs';

const webDir = process.env.GLASSPANE_WEB_DIR;
const snapshotTool = process.env.GLASSPANE_SNAPSHOT;
const pagesTool = process.env.GLASSPANE_PAGES;
const onlyCase = process.env.GLASSPANE_WEB_CASE;
const listing = process.argv.includes('--list');
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const width = 320;
const height = 400;

let browser;
let site;
let scratch;

// A case runs when no case is chosen or it is the chosen one; a chosen name that no case has
// fails, so that a renamed case cannot leave its CTest test passing on nothing.
// When listing, only the names are gathered: no suite, hook or case is set up.
const caseNames = new Set();
function check(name, title, ...rest) {
  caseNames.add(name);
  if (!listing && (!onlyCase || onlyCase === name)) test(title, ...rest);
}
const group = listing ? (title, cases) => cases() : describe;

if (!listing) {
  before(async () => {
    assert.ok(webDir, 'GLASSPANE_WEB_DIR names the built pages');
    const {chromium} = await import('playwright-core');
    const executablePath = process.env.CHROMIUM ||
      execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
    site = await serve(webDir);
    browser = await chromium.launch({executablePath, headless: true, args: flags});
    scratch = mkdtempSync(join(tmpdir(), 'glasspane-web-'));
  });

  after(async () => {
    await browser?.close();
    site?.server.close();
    if (scratch) rmSync(scratch, {recursive: true, force: true});
  });
}

// A page with its console watched: every error there fails the test that opened it. `at` is
// the server (or a file: address) it is opened from; `context` more of the browser context's
// options.
async function open(path, viewport = {width: 960, height: 740}, {at = site.address, context = {}} = {}) {
  const page = await browser.newPage({viewport, ...context});
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('requestfailed', (request) => errors.push(`${request.url()} failed`));
  page.on('response', (response) => {
    if (response.status() >= 400) errors.push(`${response.url()}: ${response.status()}`);
  });
  await page.goto(at + path);
  page.noErrors = () => assert.deepEqual(errors, [], 'no errors in the console');
  return page;
}

function framesOf(page) {
  return page.evaluate(() => Number(document.body.dataset.frames ?? 0));
}

async function waitForFrames(page, count) {
  await page.waitForFunction((n) => Number(document.body.dataset.frames ?? 0) >= n, count);
}

// The canvas's RGBA bytes, carried out of the page as base64 (a plain array is slow to carry).
async function canvasPixels(page) {
  const shown = await page.evaluate(() => {
    const canvas = document.getElementById('screen');
    const data = canvas.getContext('2d').getImageData(0, 0, canvas.width, canvas.height).data;
    let binary = '';
    for (let i = 0; i < data.length; i += 0x8000) {
      binary += String.fromCharCode.apply(null, data.subarray(i, i + 0x8000));
    }
    return {width: canvas.width, height: canvas.height, base64: btoa(binary)};
  });
  return {width: shown.width, height: shown.height,
    data: new Uint8Array(Buffer.from(shown.base64, 'base64'))};
}

// The emulated PC's picture of the pass from glasspane-snapshot ("glasspane snapshot\n",
// "W H\n", 256 RGB palette entries, W × H indices), put through its palette as RGBA; with the
// page pictures of `pagesFile` in place of the built-in ones when it is given.
function expectedPicture(start, fps, pass, pagesFile) {
  const file = join(scratch, `${start.replaceAll(':', '-')}-${fps}-${pass}.snapshot`);
  const pages = pagesFile ? ['--pages', pagesFile] : [];
  execFileSync(snapshotTool, [start, String(fps), String(pass), ...pages, '-o', file]);
  const data = readFileSync(file);
  const magicEnd = data.indexOf(0x0a);
  const sizeEnd = data.indexOf(0x0a, magicEnd + 1);
  assert.equal(data.subarray(0, magicEnd).toString(), 'glasspane snapshot');
  assert.equal(data.subarray(magicEnd + 1, sizeEnd).toString(), `${width} ${height}`);
  const palette = data.subarray(sizeEnd + 1, sizeEnd + 1 + 768);
  const indices = data.subarray(sizeEnd + 1 + 768);
  assert.equal(indices.length, width * height);
  const rgba = new Uint8Array(width * height * 4);
  indices.forEach((index, i) => {
    rgba.set(palette.subarray(index * 3, index * 3 + 3), i * 4);
    rgba[i * 4 + 3] = 255;
  });
  return rgba;
}

// The stage view's picture of the pass from glasspane-snapshot --stage ("glasspane stage\n",
// "W H\n", W × H RGB pixels), as RGBA with its size.
function expectedStage(start, fps, pass, stage) {
  const file = join(scratch, `${start.replaceAll(':', '-')}-${fps}-${pass}-${stage}.stage`);
  execFileSync(snapshotTool, [start, String(fps), String(pass), '--stage', stage, '-o', file]);
  const data = readFileSync(file);
  const magicEnd = data.indexOf(0x0a);
  const sizeEnd = data.indexOf(0x0a, magicEnd + 1);
  assert.equal(data.subarray(0, magicEnd).toString(), 'glasspane stage');
  const [w, h] = data.subarray(magicEnd + 1, sizeEnd).toString().split(' ').map(Number);
  const rgb = data.subarray(sizeEnd + 1);
  assert.equal(rgb.length, w * h * 3);
  const rgba = new Uint8Array(w * h * 4);
  for (let i = 0; i < w * h; ++i) {
    rgba.set(rgb.subarray(i * 3, i * 3 + 3), i * 4);
    rgba[i * 4 + 3] = 255;
  }
  return {width: w, height: h, data: rgba};
}

// The stages in their order, as their keys and the buttons show them (1 is the screen): the
// program's own table, as glasspane-snapshot --stages gives it, a row a line of tab-separated
// name, key, width, height and caption.
function stagesTable() {
  const table = execFileSync(snapshotTool, ['--stages'], {encoding: 'utf8'});
  const stages = table.trimEnd().split('\n').map((row) => {
    const [name, key, w, h, caption] = row.split('\t');
    return {name, key, size: [Number(w), Number(h)], caption};
  });
  assert.ok(stages.length > 0 && stages.every((stage) => stage.caption && /^\d$/.test(stage.key)),
    `the stages table: ${table}`);
  return stages;
}

function captionOf(page) {
  return page.locator('#caption').textContent();
}

// What the blend look must show: line pair (2y, 2y + 1) summed, saturating, on both lines.
function blendOf(lines) {
  const blend = new Uint8Array(lines.length);
  const row = width * 4;
  for (let y = 0; y < height; y += 2) {
    for (let i = 0; i < row; ++i) {
      const value = (i % 4 === 3) ? 255
        : Math.min(255, lines[y * row + i] + lines[(y + 1) * row + i]);
      blend[y * row + i] = value;
      blend[(y + 1) * row + i] = value;
    }
  }
  return blend;
}

function assertSamePixels(actual, expected, what, size = [width, height]) {
  assert.deepEqual([actual.width, actual.height], size, `${what}: the canvas's size`);
  assert.equal(actual.data.length, expected.length);
  const first = actual.data.findIndex((value, i) => value !== expected[i]);
  if (first >= 0) {
    const pixel = first >> 2;
    const at = (data) => Array.from(data.slice(pixel * 4, pixel * 4 + 4)).join(',');
    assert.fail(`${what}: pixel (${pixel % size[0]}, ${Math.floor(pixel / size[0])}) is ` +
      `${at(actual.data)}, expected ${at(expected)}`);
  }
}

group('the real page', () => {
  check('real_page_frames', 'has the program name as its title, the hint line and frames arriving',
    async () => {
    const page = await open('index.html');
    assert.equal(await page.title(), 'glasspane');
    const hint = await page.locator('#hint').textContent();
    for (const words of ['Esc', 'full screen', 'blend']) assert.ok(hint.includes(words), hint);
    await waitForFrames(page, 30);
    // The stages' keys, from the stages table, once the program runs.
    assert.match(await page.locator('#hint').textContent(),
      /,\s+\d to \d for the screen and how it is made \(\? for buttons\), P /);
    const pixels = await canvasPixels(page);
    assert.equal(pixels.width, width);
    assert.equal(pixels.height, height);
    assert.ok(pixels.data.some((value, i) => i % 4 !== 3 && value !== 0), 'the lights show');
    assert.equal(await page.evaluate(() => window.glasspanePictures), undefined,
      'no text: the built-in pages');
    page.noErrors();
    await page.close();
  });

  check('blend_key', 'B switches between the lines look and the blend look', async () => {
    const page = await open('index.html');
    await waitForFrames(page, 5);
    const linesLook = (pixels) => {
      const row = width * 4;
      for (let y = 0; y < height; ++y) {
        for (let x = 0; x < width; ++x) {
          const [r, g, b] = pixels.data.subarray(y * row + x * 4, y * row + x * 4 + 3);
          if (y % 2 === 0 ? g !== 0 : r !== 0 || b !== 0) return false;  // red/blue, green lines
        }
      }
      return true;
    };
    const pairsEqual = (pixels) => {
      const row = width * 4;
      for (let y = 0; y < height; y += 2) {
        for (let i = 0; i < row; ++i) {
          if (pixels.data[y * row + i] !== pixels.data[(y + 1) * row + i]) return false;
        }
      }
      return true;
    };
    const lit = (pixels) => pixels.data.some((value, i) => i % 4 !== 3 && value !== 0);

    let pixels = await canvasPixels(page);
    assert.ok(lit(pixels) && linesLook(pixels) && !pairsEqual(pixels), 'starts in lines');
    await page.keyboard.press('KeyB');
    await waitForFrames(page, (await framesOf(page)) + 2);
    pixels = await canvasPixels(page);
    assert.ok(lit(pixels) && pairsEqual(pixels) && !linesLook(pixels), 'B shows blend');
    await page.keyboard.press('KeyB');
    await waitForFrames(page, (await framesOf(page)) + 2);
    pixels = await canvasPixels(page);
    assert.ok(linesLook(pixels), 'B again shows lines');
    page.noErrors();
    await page.close();
  });

  check('stage_keys', 'the digit keys and the buttons switch between the screen and each stage, live',
    async () => {
    const page = await open('index.html');
    await waitForFrames(page, 5);
    assert.match(await captionOf(page), /^The screen/);
    const boxOf = () => page.evaluate(() => {
      const rect = document.getElementById('view').getBoundingClientRect();
      return rect.width / rect.height;
    });
    const stages = stagesTable();
    for (const stage of stages) {
      await page.keyboard.press(`Digit${stage.key}`);
      await waitForFrames(page, (await framesOf(page)) + 2);
      assert.equal(await captionOf(page), stage.caption, stage.name);
      const first = await canvasPixels(page);
      assert.deepEqual([first.width, first.height], stage.size, stage.name);
      assert.ok(first.data.some((value, k) => k % 4 !== 3 && value !== 0), `${stage.name} draws`);
      // A stage's pixels are the frame's, 5 wide to 6 tall: its box keeps that shape.
      const shape = (stage.size[0] * 5) / (stage.size[1] * 6);
      assert.ok(Math.abs((await boxOf()) - shape) < 0.02, `${stage.name}'s box`);
    }
    // Live: the lights move on while a stage is shown.
    const before = await canvasPixels(page);
    await page.waitForTimeout(400);
    await waitForFrames(page, (await framesOf(page)) + 2);
    const after = await canvasPixels(page);
    assert.ok(after.data.some((value, k) => value !== before.data[k]), 'the line pairs change');
    await page.keyboard.press('Digit1');
    await waitForFrames(page, (await framesOf(page)) + 2);
    assert.match(await captionOf(page), /^The screen/);
    assert.deepEqual([(await canvasPixels(page)).width, (await canvasPixels(page)).height], [width, height]);

    // The buttons wait for ?; each shows what its key shows.
    assert.equal(await page.locator('#stages').isVisible(), false, 'no buttons until asked for');
    await page.keyboard.press('Shift+Slash');
    assert.equal(await page.locator('#stages button').count(), stages.length + 1);
    // Button 0 is the screen's; a stage's is its place in the table, from 1.
    const last = stages.length;
    await page.locator(`#stage-button-${last}`).click();
    await waitForFrames(page, (await framesOf(page)) + 2);
    assert.equal(await captionOf(page), stages[last - 1].caption);
    await page.locator('#stage-button-0').click();
    await waitForFrames(page, (await framesOf(page)) + 2);
    assert.match(await captionOf(page), /^The screen/);
    await page.keyboard.press('Shift+Slash');
    assert.equal(await page.locator('#stages').isVisible(), false, '? hides them again');
    page.noErrors();
    await page.close();
  });

  check('full_screen_key', 'F switches full screen on and off', async () => {
    const page = await open('index.html');
    await waitForFrames(page, 2);
    await page.keyboard.press('KeyF');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    await page.keyboard.press('KeyF');
    await page.waitForFunction(() => document.fullscreenElement === null);
    page.noErrors();
    await page.close();
  });

  check('esc_leaves_credits',
    'a real Esc press leaves the credits on an 80 × 25 text screen and stops', async () => {
    const page = await open('index.html');
    await waitForFrames(page, 10);
    // Held as a person holds a key, over several frames: the system sees Esc only while its
    // press code is the keyboard controller's last byte.
    await page.keyboard.down('Escape');
    await page.waitForSelector('#text-screen');
    await page.keyboard.up('Escape');
    assert.equal(await page.locator('canvas').count(), 0, 'the canvas is gone');
    assert.equal(await page.locator('#hint').isVisible(), false, 'the key hint is gone');
    const rows = (await page.locator('#text-screen').textContent()).split('\n');
    assert.equal(rows.length, 25);
    for (const row of rows) assert.equal(row.length, 80);
    const trimmed = rows.map((row) => row.trimEnd());
    // Printed from the top left of the cleared screen; each LF CR starts a new line.
    assert.equal(trimmed[0], '');
    assert.equal(trimmed[1], 'Credits:');
    assert.equal(trimmed[2], '');
    assert.ok(trimmed[3].length > 0 && trimmed[4].length > 0, 'the two lines of the credits');
    assert.equal(trimmed[5], '');
    assert.equal(trimmed[6], '06.02.1997');
    assert.ok(trimmed.slice(7).every((row) => row === ''));
    const again = page.locator('#again');
    assert.ok(await again.isVisible(), 'how to start again is shown');
    assert.match(await again.textContent(), /start again/);
    const frames = await framesOf(page);
    await page.waitForTimeout(300);
    assert.equal(await framesOf(page), frames, 'the loop has stopped');
    page.noErrors();
    await page.close();
  });

  check('quick_tap_ends',
    'a quick tap of Esc, press and release back to back, ends the system every time', async () => {
    for (let run = 0; run < 20; ++run) {
      const page = await open('index.html');
      await waitForFrames(page, 3);
      await page.waitForTimeout(Math.floor(Math.random() * 30));
      await page.keyboard.press('Escape');
      await page.waitForSelector('#text-screen', {timeout: 5000})
        .catch(() => assert.fail(`tap ${run} was missed`));
      page.noErrors();
      await page.close();
    }
  });

  // Available room: the window less the line saying what is shown and the hint line (20 px each).
  const boxes = [
    {viewport: {width: 1280, height: 760}, box: [960, 720]},
    {viewport: {width: 800, height: 1020}, box: [800, 600]},
    {viewport: {width: 1700, height: 1240}, box: [1600, 1200]},
    {viewport: {width: 333, height: 220}, box: [240, 180]},
    {viewport: {width: 1280, height: 980}, box: [1252, 939]},
  ];
  for (const {viewport, box} of boxes) {
    check('box_4_3', `shows a 4:3 box of ${box.join(' × ')} in a ` +
         `${viewport.width} × ${viewport.height} window`, async () => {
      const page = await open('index.html', viewport);
      await waitForFrames(page, 1);
      const shown = await page.evaluate(() => {
        const view = document.getElementById('view');
        const rect = view.getBoundingClientRect();
        return {width: rect.width, height: rect.height, left: rect.left, top: rect.top,
          pixels: [view.width, view.height]};
      });
      assert.deepEqual([shown.width, shown.height], box);
      assert.deepEqual(shown.pixels, box, 'one canvas pixel a device pixel');
      assert.ok(shown.left >= 0 && shown.top >= 0, 'inside the window');
      page.noErrors();
      await page.close();
    });
  }
});

// The shown canvas against the system's own screen, on a held picture.
async function heldPicture(viewport, query = '') {
  const pass = 1100;  // after the lights part: every line has colour
  const page = await open(`test.html?start=12:00:00.00&fps=60&pass=${pass}${query}`, viewport);
  await page.waitForFunction((k) => document.body.dataset.pass === String(k), pass,
    {timeout: 100_000});
  return page;
}

group('sharp scaling', () => {
  check('sharp_whole_factors',
    'whole factors (1600 × 1200 is 5 × 3) show every screen pixel as an exact block',
    {timeout: 120_000}, async () => {
      // 1600 × 1200 with the two lines of text below it.
      const page = await heldPicture({width: 1700, height: 1240});
      const fault = await page.evaluate(() => {
        const screen = document.getElementById('screen');
        const view = document.getElementById('view');
        const s = screen.getContext('2d').getImageData(0, 0, screen.width, screen.height).data;
        const v = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
        const across = view.width / screen.width, down = view.height / screen.height;
        for (let y = 0; y < view.height; ++y) {
          for (let x = 0; x < view.width; ++x) {
            const a = (y * view.width + x) * 4;
            const b = (Math.floor(y / down) * screen.width + Math.floor(x / across)) * 4;
            for (let c = 0; c < 3; ++c) if (v[a + c] !== s[b + c]) return `(${x}, ${y})`;
          }
        }
        return null;
      });
      assert.equal(fault, null, 'the view pixel differs from its screen pixel');
      page.noErrors();
      await page.close();
    });

  // In the lines look a red/blue line has no green and a green line no red or blue. Scaled up by
  // whole factors and then down in one linear step, each screen line keeps rows of its own that
  // mix with no neighbour; the browser's own smooth scaling of 320 × 400 mixes nearly every row.
  // (The windows' heights leave 40 px for the line saying what is shown and the hint line.)
  for (const viewport of [{width: 1280, height: 980}, {width: 800, height: 640}]) {
    check('sharp_between_factors', `every screen line keeps rows of its own in a ` +
         `${viewport.width} × ${viewport.height} window`, {timeout: 120_000}, async () => {
      const page = await heldPicture(viewport);
      const lines = await page.evaluate(() => {
        const view = document.getElementById('view');
        const v = view.getContext('2d').getImageData(0, 0, view.width, view.height).data;
        const kinds = [];
        for (let y = 0; y < view.height; ++y) {
          let green = false, redBlue = false;
          for (let x = 0; x < view.width; ++x) {
            const i = (y * view.width + x) * 4;
            green ||= v[i + 1] !== 0;
            redBlue ||= v[i] !== 0 || v[i + 2] !== 0;
          }
          const kind = green && redBlue ? 'mixed' : green ? 'g' : redBlue ? 'rb' : 'black';
          if (kind !== 'mixed' && kind !== 'black' && kind !== kinds[kinds.length - 1]) {
            kinds.push(kind);
          }
        }
        return kinds;
      });
      // The frame's two black rows at the top and bottom are four screen lines each.
      assert.ok(lines.length >= 400 - 8, `${lines.length} screen lines shown apart`);
      page.noErrors();
      await page.close();
    });
  }
});

group('the test page', () => {
  // Grey while the lights move as one; across midnight; after a page switch and the split.
  const cases = [
    {name: 'picture_at_start', start: '12:00:00.00', fps: 60, pass: 3},
    {name: 'picture_across_midnight', start: '23:59:55.00', fps: 60, pass: 420},
    {name: 'picture_after_split', start: '08:30:00.00', fps: 30, pass: 480},
  ];
  for (const {name, start, fps, pass} of cases) {
    check(name, `shows the emulated PC's picture after pass ${pass} from ${start} at ${fps} fps`,
      {timeout: 120_000}, async (t) => {
        const expected = expectedPicture(start, fps, pass);
        const page = await open(`test.html?start=${start}&fps=${fps}&pass=${pass}`);
        await page.waitForFunction((k) => document.body.dataset.pass === String(k), pass,
          {timeout: 100_000});
        assertSamePixels(await canvasPixels(page), expected, 'lines look');
        const {passMs, drawMs} = await page.evaluate(() => document.body.dataset);
        t.diagnostic(`one pass takes ${passMs} ms; the scan-out and drawing ${drawMs} ms`);

        await page.keyboard.press('KeyB');  // redraws the held picture at once
        assertSamePixels(await canvasPixels(page), blendOf(expected), 'blend look');
        page.noErrors();
        await page.close();
      });
  }

  check('test_page_usage', 'says how to call it when the query is missing or names no stage',
    async () => {
    let page = await open('test.html');
    await page.waitForFunction(() => document.body.dataset.error !== undefined);
    assert.match(await page.locator('#hint').textContent(), /start=HH:MM:SS\.cc/);
    page.noErrors();
    await page.close();
    page = await open('test.html?start=12:00:00.00&fps=30&pass=3&stage=glass');
    await page.waitForFunction(() => document.body.dataset.error !== undefined);
    assert.match(await page.locator('#hint').textContent(), /stage=glass: not a stage \(grain/);
    page.noErrors();
    await page.close();
  });

  // A pass the page could not reach while anyone waits, or past what a number holds, is
  // refused on the page at once.
  for (const {pass, message} of [
    {pass: '18446744073709551615', message: /usage: test\.html/},
    {pass: '4294967295', message: /pass=K: at most 1000000/},
    {pass: '1000001', message: /pass=K: at most 1000000/},
  ]) {
    check('test_page_usage', `refuses pass=${pass}`, async () => {
      const page = await open(`test.html?start=12:00:00.00&fps=70&pass=${pass}`);
      await page.waitForFunction(() => document.body.dataset.error !== undefined, null, {timeout: 5000});
      assert.match(await page.locator('#hint').textContent(), message);
      assert.equal(await page.evaluate(() => document.body.dataset.pass), undefined);
      page.noErrors();
      await page.close();
    });
  }

  // Each stage from the query, held after the pass: exactly the native stage view's picture.
  // After the split and a page switch, so that every light and the second page's build show.
  check('stages_draw', 'shows each stage of the pass exactly as the native stage view makes it',
    {timeout: 150_000}, async () => {
      const [start, fps, pass] = ['07:15:00.00', 20, 330];
      for (const stage of stagesTable()) {
        const expected = expectedStage(start, fps, pass, stage.name);
        const page = await open(`test.html?start=${start}&fps=${fps}&pass=${pass}&stage=${stage.name}`);
        await page.waitForFunction((k) => document.body.dataset.pass === String(k), pass,
          {timeout: 100_000});
        assert.equal(await captionOf(page), stage.caption, stage.name);
        assertSamePixels(await canvasPixels(page), expected.data, stage.name, stage.size);
        page.noErrors();
        await page.close();
      }
    });

  // Every pass runs while a stage is shown; the screen after them is the very one of a run that
  // showed none.
  check('screen_unchanged_under_stage',
    'the screen is the same after passes run with a stage shown', {timeout: 120_000}, async () => {
      const [start, fps, pass] = ['08:30:00.00', 30, 480];
      const expected = expectedPicture(start, fps, pass);
      const page = await open(`test.html?start=${start}&fps=${fps}&pass=${pass}&stage=channels`);
      await page.waitForFunction((k) => document.body.dataset.pass === String(k), pass,
        {timeout: 100_000});
      assert.equal((await canvasPixels(page)).width, 640, 'the channels are shown');
      await page.keyboard.press('Digit1');
      assertSamePixels(await canvasPixels(page), expected, 'the screen');
      page.noErrors();
      await page.close();
    });

  check('light_path_key', 'P draws the lights\' path over the screen and takes it away',
    async () => {
      const [start, fps, pass] = ['12:00:00.00', 60, 3];
      const expected = expectedPicture(start, fps, pass);
      const page = await open(`test.html?start=${start}&fps=${fps}&pass=${pass}`);
      await page.waitForFunction((k) => document.body.dataset.pass === String(k), pass);
      await page.keyboard.press('KeyP');
      const drawn = await canvasPixels(page);
      let white = 0;
      let changed = 0;
      for (let i = 0; i < drawn.data.length; i += 4) {
        const same = [0, 1, 2].every((c) => drawn.data[i + c] === expected[i + c]);
        if (!same) ++changed;
        if (drawn.data[i] === 255 && drawn.data[i + 1] === 255 && drawn.data[i + 2] === 255) ++white;
      }
      assert.ok(white > 300, `the path is drawn (${white} white pixels)`);
      assert.ok(changed < drawn.data.length / 4 / 20, 'over the screen, not in place of it');
      assert.match(await captionOf(page), /path/);
      await page.keyboard.press('KeyP');
      assertSamePixels(await canvasPixels(page), expected, 'the screen again');
      page.noErrors();
      await page.close();
    });
});

// The pictures the page set from its texts, out of the page.
async function handedPictures(page) {
  const base64 = await page.evaluate(() => {
    const pictures = window.glasspanePictures;
    return pictures ? btoa(String.fromCharCode.apply(null, pictures)) : null;
  });
  return base64 === null ? null : new Uint8Array(Buffer.from(base64, 'base64'));
}

// The query's text= values as the bytes they stand for, as the page reads them.
function queryTexts(query) {
  return query.split('&').filter((part) => part.startsWith('text='))
    .map((part) => percentBytes(part.slice('text='.length)));
}

function percentBytes(raw) {
  const bytes = [];
  const plain = Buffer.from(raw.replaceAll('+', ' '));
  for (let i = 0; i < plain.length; ++i) {
    const hex = plain.subarray(i + 1, i + 3).toString();
    if (plain[i] === 0x25 && /^[0-9A-Fa-f]{2}$/.test(hex)) {
      bytes.push(parseInt(hex, 16));
      i += 2;
    } else {
      bytes.push(plain[i]);
    }
  }
  return Buffer.from(bytes);
}

// The sample texts of tests/lettering/scripts.tsv, as [script, text].
function sampleTexts() {
  const table = readFileSync(join(dirname(fileURLToPath(import.meta.url)), '../../../tests/lettering/scripts.tsv'),
    'utf8');
  return table.split('\n').filter((line) => line !== '' && !line.startsWith('#'))
    .map((line) => line.split('\t').slice(0, 2));
}

// glasspane-pages' answer for the texts (Buffers of their bytes, as a command line carries
// them): {pictures} of the file it writes, or {refusal} with the line it prints, its own name
// taken off.
let desktopRuns = 0;
function desktopPages(texts) {
  const run = ++desktopRuns;
  const files = texts.map((text, i) => {
    const file = join(scratch, `text-${run}-${i}`);
    writeFileSync(file, text);
    return file;
  });
  const output = join(scratch, `pages-${run}.bin`);
  // The shell reads each text from its file, so that any byte but NUL reaches the command line.
  const script = 'tool=$1; out=$2; shift 2; for f; do set -- "$@" --text "$(cat "$f")"; shift; done; ' +
    'exec "$tool" "$@" -o "$out"';
  try {
    execFileSync('sh', ['-c', script, 'sh', pagesTool, output, ...files],
      {stdio: ['ignore', 'ignore', 'pipe']});
  } catch (error) {
    const lines = error.stderr.toString().trimEnd().split('\n');
    assert.equal(lines.length, 1, `glasspane-pages says one line: ${error.stderr}`);
    assert.match(lines[0], /^glasspane-pages: /);
    return {refusal: lines[0].slice('glasspane-pages: '.length)};
  }
  return {pictures: new Uint8Array(readFileSync(output))};
}

// The browser's answer through test.html with the query's text= parts: {pictures} handed to the
// system, or {refusal} with the line the page shows; waits at most `within` milliseconds.
async function browserPages(textParts, within = 30_000) {
  const page = await open(`test.html?start=12:00:00.00&fps=60&pass=0&${textParts.join('&')}`);
  await page.waitForFunction(() => window.glasspanePictures || document.body.dataset.error,
    null, {timeout: within});
  const refusal = await page.evaluate(() => document.body.dataset.error ?? null);
  const pictures = refusal === null ? await handedPictures(page) : null;
  page.noErrors();
  await page.close();
  return refusal === null ? {pictures} : {refusal};
}

// The answer of glasspaneLettering.setPages on the plain page, the typesetter loaded first so
// that only the setting is waited for: {pictures} or {refusal}.
async function setThroughApi(texts, within) {
  const page = await open('index.html');
  await page.evaluate(() => window.glasspaneLettering.setPages(['']));
  const answer = await page.evaluate(async (texts) => {
    const started = performance.now();
    const set = await window.glasspaneLettering.setPages(texts);
    const took = performance.now() - started;  // the setting blocks: no timer could cut it short
    return set.pictures ? {pictures: btoa(String.fromCharCode.apply(null, set.pictures)), took}
      : {...set, took};
  }, texts);
  page.noErrors();
  await page.close();
  assert.ok(answer.took < within, `set in ${answer.took} ms, within ${within} ms`);
  delete answer.took;
  return answer.pictures ? {pictures: new Uint8Array(Buffer.from(answer.pictures, 'base64'))}
    : answer;
}

// Two sets of five pictures, the first differing byte named by its page, row and column.
function assertSamePictures(actual, expected, what) {
  assert.equal(actual?.length, 40000, `${what}: the browser's pictures`);
  assert.equal(expected.length, 40000, `${what}: the desktop's pictures`);
  const first = actual.findIndex((value, i) => value !== expected[i]);
  if (first >= 0) {
    const differing = actual.reduce((n, value, i) => n + (value !== expected[i] ? 1 : 0), 0);
    assert.fail(`${what}: ${differing} bytes differ, the first on page ${Math.floor(first / 8000) + 1} ` +
      `row ${Math.floor((first % 8000) / 40)} byte ${first % 40}`);
  }
}

function inkBox(pictures, p) {
  const box = {left: 320, right: -1, top: 200, bottom: -1};
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320; ++x) {
      if ((pictures[p * 8000 + y * 40 + (x >> 3)] >> (7 - (x & 7))) & 1) {
        box.left = Math.min(box.left, x);
        box.right = Math.max(box.right, x);
        box.top = Math.min(box.top, y);
        box.bottom = Math.max(box.bottom, y);
      }
    }
  }
  return box;
}

group('your own words', () => {
  check('text_sets_pages', '?text= sets each text as a page inside the margins, repeated to five',
    async () => {
    const page = await open('index.html?text=happy/new%20year&text=%C3%A9t%C3%A9');
    await waitForFrames(page, 5);
    const pictures = await handedPictures(page);
    assert.equal(pictures?.length, 40000);
    const picture = (p) => Buffer.from(pictures.subarray(p * 8000, (p + 1) * 8000));
    assert.ok(picture(0).equals(picture(2)) && picture(0).equals(picture(4)), 'pages 1, 3, 5');
    assert.ok(picture(1).equals(picture(3)), 'pages 2, 4');
    assert.ok(!picture(0).equals(picture(1)));
    for (const p of [0, 1]) {
      const box = inkBox(pictures, p);
      assert.ok(box.right >= 0, `page ${p + 1} has lettering`);
      assert.ok(box.left >= 20 && box.right <= 299, `page ${p + 1} sides: ${JSON.stringify(box)}`);
      assert.ok(box.top >= 12 && box.bottom <= 187, `page ${p + 1} top and bottom`);
      assert.ok(Math.abs(box.left + box.right - 319) <= 2, `page ${p + 1} centred across`);
      assert.ok(Math.abs(box.top + box.bottom - 199) <= 2, `page ${p + 1} centred down`);
    }
    // Set at the largest size that fits: the wider line all but fills the room between margins.
    const first = inkBox(pictures, 0);
    assert.ok(first.right - first.left + 1 >= 266, `page 1 is ${first.right - first.left + 1} wide`);
    page.noErrors();
    await page.close();
  });

  check('text_pages_shown', 'the system shows the pages it was handed', {timeout: 120_000},
    async () => {
    const [start, fps, pass] = ['12:00:00.00', 60, 3];
    const page = await open(`test.html?start=${start}&fps=${fps}&pass=${pass}&text=hello/world`);
    await page.waitForFunction((k) => document.body.dataset.pass === String(k), pass,
      {timeout: 100_000});
    const pagesFile = join(scratch, 'hello-world.bin');
    writeFileSync(pagesFile, await handedPictures(page));
    assertSamePixels(await canvasPixels(page), expectedPicture(start, fps, pass, pagesFile),
      'the picture from the handed pages');
    page.noErrors();
    await page.close();
  });

  check('plain_page_small', 'the plain page loads under 300 KB and never the typesetter',
    async () => {
    const page = await browser.newPage({viewport: {width: 960, height: 740}});
    const loaded = [];
    page.on('response', async (response) => {
      loaded.push(response.body().then((body) => ({url: response.url(), bytes: body.length}),
        () => ({url: response.url(), bytes: 0})));
    });
    await page.goto(site.address + 'index.html');
    await waitForFrames(page, 5);
    await page.waitForLoadState('networkidle');
    const files = await Promise.all(loaded);
    const total = files.reduce((sum, file) => sum + file.bytes, 0);
    const list = files.map((file) => `${file.url.replace(site.address, '')} ${file.bytes}`).join(', ');
    console.log(`plain page: ${total} bytes (${list})`);
    assert.ok(total < 300_000, `the first load is ${total} bytes: ${list}`);
    assert.ok(!files.some((file) => file.url.includes('typesetter')), list);
    await page.close();
  });

  // The desktop's refusals, as glasspane-pages gives them: the page shows the same line after
  // its own name. The texts go in as bytes (one that is not UTF-8 among them).
  const refusals = [
    {name: 'text_refused_too_long', query: 'text=one%20line%20far%20too%20long%20for%20the%20glass'},
    {name: 'text_refused_not_utf8', query: 'text=ok&text=%FF'},
    // U+0378 is not a character yet: the face has no letter for it.
    {name: 'text_refused_no_letter', query: 'text=ok&text=a%CD%B8b'},
    {name: 'text_refused_six', query: 'text=1&text=2&text=3&text=4&text=5&text=6'},
  ];
  for (const {name, query} of refusals) {
    check(name, `refuses ?${query} on the page with the desktop's line, and nothing starts`,
      async () => {
      const desktop = desktopPages(queryTexts(query));
      assert.ok(desktop.refusal, 'the desktop refuses it too');
      const page = await open(`index.html?${query}`);
      const requested = [];
      page.on('request', (request) => requested.push(request.url()));
      await page.waitForSelector('#refusal');
      const shown = await page.locator('#refusal').textContent();
      assert.equal(shown, `glasspane: ${desktop.refusal}`);
      assert.equal(await page.evaluate(() => document.body.dataset.error), shown);
      assert.equal(await page.locator('canvas').count(), 0, 'no canvas');
      await page.waitForTimeout(300);
      assert.equal(await framesOf(page), 0, 'no frames');
      assert.ok(!requested.some((url) => url.includes('glasspane.')), requested.join(' '));
      page.noErrors();
      await page.close();
    });
  }

  // Texts in every script the face covers, set by the browser through test.html and by
  // glasspane-pages: the same five pictures, byte for byte, or the same refusal.
  const scripts = [
    ['Latin', ['glass/pane', 'AVATAR/Tokyo', 'déjà vu/ça va', 'e\u0301 n\u0303/i j ï']],
    ['Greek', ['καλημέρα/κόσμε']],
    ['Cyrillic', ['привет/мир', 'Щука/ёж']],
    ['Hebrew', ['שלום/עולם', 'שָׁלוֹם']],
    ['Arabic', ['سلام/عليكم', 'مرحبا بالعالم']],
    ['mixed', ['one', 'δύο', 'три', 'ארבע', 'خمسة']],
    ['bidi controls', ['\u202Eabc\u202C/x\u200Fy']],
    // The sample texts of the scripts of the world's most written languages, each in its face
    // (the CJK face a piece at a time), mixed on one line, and a page that needs a face's piece
    // for each of its characters.
    ...sampleTexts().map(([script, text]) => [script, [text]]),
    ['faces mixed', ['Hi 你好！/नमस्ते สวัสดี', '한국어/日本語です', 'ሰላም/ආයුබෝවන්']],
    ['six Chinese', ['新年快乐如意']],
    // Marks piled on a letter where the face cannot stack them, as many as the browser's
    // rasteriser would hold and the desktop's would not, and a mark whose outline holds a stray
    // point: the same answer, whichever host's FreeType draws them.
    ['marks: 30 overlay strokes', ['a' + '\u0336'.repeat(30)]],
    ['marks: 20 overlay tildes', ['a' + '\u0334'.repeat(20)]],
    ['marks: a stray point', ['a\u05B7']],
    ['refused: 120 overlay strokes', ['a' + '\u0336'.repeat(120)]],
    ['refused: marks through direction marks', ['ok', 'a' + '\u0336\u200E'.repeat(60)]],
    ['refused: 30 overlay tildes', ['a' + '\u0334'.repeat(30)]],
    ['refused: no letter', ['ok', 'a\u{10FFFD}b']],
    ['refused: a control character', ['a\u0001b']],
    ['refused: too wide', ['a line far too long for the glass to hold']],
  ];
  for (const [what, texts] of scripts) {
    check('text_same_as_desktop', `${what}: the browser's pages are glasspane-pages' pages`,
      async () => {
      const desktop = desktopPages(texts.map((text) => Buffer.from(text)));
      const browserSet = await browserPages(texts.map((text) => `text=${encodeURIComponent(text)}`));
      assert.deepEqual(browserSet.refusal, desktop.refusal && `glasspane: ${desktop.refusal}`);
      if (desktop.pictures) assertSamePictures(browserSet.pictures, desktop.pictures, what);
    });
  }

  check('text_set_through_api', 'glasspaneLettering.setPages answers the text box: pictures ' +
    'or a refusal, never a throw', async () => {
    const page = await open('index.html');
    await waitForFrames(page, 1);
    const texts = ['hello/world', 'ok', 'a\u0378b'];
    const answers = await page.evaluate(async (cases) => {
      const carried = async (texts) => {
        const set = await window.glasspaneLettering.setPages(texts);
        return set.pictures ? {pictures: btoa(String.fromCharCode.apply(null, set.pictures))} : set;
      };
      return [await carried(cases.slice(0, 2)), await carried(cases), await carried([]),
        await carried([new Uint8Array([0x6f, 0xff])])];
    }, texts);
    const [accepted, refused, none, bytes] = answers;
    assertSamePictures(new Uint8Array(Buffer.from(accepted.pictures, 'base64')),
      desktopPages(texts.slice(0, 2).map((text) => Buffer.from(text))).pictures, 'two texts');
    assert.deepEqual(refused, {refusal: desktopPages(texts.map((t) => Buffer.from(t))).refusal});
    assert.deepEqual(none, {refusal: 'no text to set'});
    assert.deepEqual(bytes, {refusal: desktopPages([Buffer.from([0x6f, 0xff])]).refusal});
    page.noErrors();
    await page.close();
  });

  // Hostile texts: each settles the page (set or refused, as the desktop does) long before the
  // test's patience runs out; the time it took is printed. A huge text comes as a text box
  // hands it over: no server takes a query of 100,000 letters.
  const hostile = [
    {name: 'text_many_slashes', what: '3,000 slashes', text: '/'.repeat(3000), within: 5000},
    {name: 'text_many_spaces', what: '3,000 spaces', text: ' '.repeat(3000), within: 5000},
    {name: 'text_huge', what: 'a 100,000-letter text', text: 'a'.repeat(100_000), within: 2000,
      throughApi: true},
    // ?text= on purpose: a page of grain without lettering, as --text "" is.
    {name: 'text_empty', what: 'an empty text', text: '', within: 5000, blank: true},
  ];
  for (const {name, what, text, within, throughApi, blank} of hostile) {
    check(name, `${what}: set or refused as on the desktop, at once`, async () => {
      const desktop = desktopPages([Buffer.from(text)]);
      const started = Date.now();
      const browserSet = throughApi ? await setThroughApi([text], within)
        : await browserPages([`text=${encodeURIComponent(text)}`], within);
      console.log(`${what}: settled in ${Date.now() - started} ms`);
      if (desktop.refusal) {
        assert.ok(!desktop.refusal.includes(text.slice(0, 61)),
          `the line quotes at most 60 characters of the text: ${desktop.refusal.slice(0, 200)}`);
        assert.equal(browserSet.refusal, throughApi ? desktop.refusal : `glasspane: ${desktop.refusal}`);
      } else {
        assertSamePictures(browserSet.pictures, desktop.pictures, what);
      }
      if (blank) {
        assert.equal(desktop.refusal, undefined, 'set, not refused');
        assert.ok(desktop.pictures.every((byte) => byte === 0), 'no lettering on any page');
      }
    });
  }
});

// A PNG as the page saves it (8-bit RGB or RGBA, not interlaced), decoded to RGBA.
function decodePng(file) {
  const data = readFileSync(file);
  assert.deepEqual([...data.subarray(0, 8)], [137, 80, 78, 71, 13, 10, 26, 10], 'a PNG');
  let at = 8;
  let header;
  const compressed = [];
  while (at < data.length) {
    const length = data.readUInt32BE(at);
    const type = data.toString('latin1', at + 4, at + 8);
    const body = data.subarray(at + 8, at + 8 + length);
    if (type === 'IHDR') {
      header = {width: body.readUInt32BE(0), height: body.readUInt32BE(4), depth: body[8],
        colour: body[9], interlace: body[12]};
    } else if (type === 'IDAT') {
      compressed.push(body);
    }
    at += 12 + length;
  }
  assert.ok(header && header.depth === 8 && [2, 6].includes(header.colour) && !header.interlace,
    `an 8-bit RGB(A) PNG: ${JSON.stringify(header)}`);
  const channels = header.colour === 6 ? 4 : 3;
  const raw = inflateSync(Buffer.concat(compressed));
  const stride = header.width * channels;
  const lines = new Uint8Array(header.height * stride);
  for (let y = 0; y < header.height; ++y) {
    const filter = raw[y * (stride + 1)];
    const input = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let i = 0; i < stride; ++i) {
      const left = i >= channels ? lines[y * stride + i - channels] : 0;
      const up = y > 0 ? lines[(y - 1) * stride + i] : 0;
      const upLeft = y > 0 && i >= channels ? lines[(y - 1) * stride + i - channels] : 0;
      const p = left + up - upLeft;
      const [pa, pb, pc] = [Math.abs(p - left), Math.abs(p - up), Math.abs(p - upLeft)];
      const paeth = pa <= pb && pa <= pc ? left : pb <= pc ? up : upLeft;
      const predicted = [0, left, up, (left + up) >> 1, paeth][filter];
      lines[y * stride + i] = (input[i] + predicted) & 0xFF;
    }
  }
  const rgba = new Uint8Array(header.width * header.height * 4);
  for (let i = 0; i < header.width * header.height; ++i) {
    rgba.set(lines.subarray(i * channels, i * channels + 3), i * 4);
    rgba[i * 4 + 3] = channels === 4 ? lines[i * channels + 3] : 255;
  }
  return {width: header.width, height: header.height, data: rgba};
}

// A page's box for your own words, its text and what it says.
async function setWordsInBox(page, text) {
  await page.locator('#words-text').fill(text);
  await page.locator('#set-words').click();
  await page.waitForFunction(() => {
    const said = document.getElementById('words-said')?.textContent;
    return said === 'Set on the glass' || document.body.dataset.refused !== undefined;
  });
}

// Registered and in control of the page, its first cache filled.
async function waitForServiceWorker(page) {
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.waitForFunction(() => navigator.serviceWorker.controller !== null);
}

group('the page as a product', () => {
  check('words_box_sets_and_links',
    'the box sets its words on the running glass, the address becomes their link, copied on asking',
    {timeout: 150_000}, async () => {
      const page = await open('index.html', undefined,
        {context: {permissions: ['clipboard-read', 'clipboard-write']}});
      await waitForFrames(page, 5);
      assert.equal(await page.evaluate(() => document.body.dataset.starts), '1');
      await setWordsInBox(page, 'happy/new year\n\n\u00e9t\u00e9\n');
      const link = `${site.address}index.html?text=happy/new%20year&text=%C3%A9t%C3%A9`;
      assert.equal(page.url(), link, 'the address is the link, blank lines left out');
      assert.equal(await page.locator('#words-link').inputValue(), link);
      assert.equal(await page.evaluate(() => document.body.dataset.starts), '2', 'started again');
      const frames = await framesOf(page);
      await waitForFrames(page, frames + 5);
      const pictures = await handedPictures(page);
      assert.equal(pictures?.length, 40000);

      await page.locator('#copy-link').click();
      await page.waitForFunction(() => document.getElementById('words-said').textContent === 'Link copied');
      assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);

      // The link opened anew hands the system the very pictures the box did, and the test page
      // at that link's words shows the emulated PC's picture of them.
      const again = await open(link.slice(site.address.length));
      await waitForFrames(again, 2);
      assert.deepEqual(await handedPictures(again), pictures, 'the link sets the same pages');
      assert.equal(await again.locator('#words-text').inputValue(), 'happy/new year\n\u00e9t\u00e9');
      again.noErrors();
      await again.close();
      const [start, fps, pass] = ['12:00:00.00', 60, 3];
      const held = await open(`test.html?start=${start}&fps=${fps}&pass=${pass}&` +
        link.slice(link.indexOf('?') + 1));
      await held.waitForFunction((k) => document.body.dataset.pass === String(k), pass,
        {timeout: 100_000});
      const pagesFile = join(scratch, 'box-words.bin');
      writeFileSync(pagesFile, pictures);
      assertSamePixels(await canvasPixels(held), expectedPicture(start, fps, pass, pagesFile),
        'the picture of the box\'s words');
      held.noErrors();
      await held.close();

      // An empty box: the built-in pages again, and the plain address.
      await setWordsInBox(page, '');
      assert.equal(page.url(), `${site.address}index.html`);
      assert.equal(await page.evaluate(() => document.body.dataset.starts), '3');
      assert.equal(await handedPictures(page), null);
      page.noErrors();
      await page.close();
    });

  check('words_box_keys', 'keys typed into the box reach neither the system nor the page\'s keys',
    async () => {
      const page = await open('index.html');
      await waitForFrames(page, 5);
      const caption = await captionOf(page);
      await page.locator('#words-text').click();
      await page.keyboard.type('bfs2p?');
      await page.keyboard.press('Escape');  // leaves the box, and only the box
      await waitForFrames(page, (await framesOf(page)) + 3);
      assert.equal(await page.locator('#text-screen').count(), 0, 'Esc in the box did not end it');
      assert.equal(await captionOf(page), caption, 'no look, stage or path switched');
      assert.equal(await page.evaluate(() => document.fullscreenElement), null);
      assert.equal(await page.locator('#words-text').inputValue(), 'bfs2p?');
      await page.keyboard.press('KeyB');  // out of the box the keys work again
      await page.waitForFunction(() => /blend/.test(document.getElementById('caption').textContent));
      page.noErrors();
      await page.close();
    });

  const boxRefusals = [
    {text: 'one line far too long for the glass',
      says: 'page 1 ("one line far too long for the glass") does not fit on the glass'},
    {text: 'ok\na\u0378b', says: "page 2: the font has no letter for '\u0378' (U+0378)"},
    {text: '1\n2\n3\n4\n5\n6', says: '6 texts; the glass shows at most 5 pages'},
  ];
  for (const {text, says} of boxRefusals) {
    check('words_box_refusal', `refuses ${JSON.stringify(text)} beside the box; the glass runs on`,
      async () => {
        const page = await open('index.html?text=before');
        await waitForFrames(page, 3);
        const pictures = await handedPictures(page);
        await setWordsInBox(page, text);
        const refusal = await page.locator('#words-refusal').textContent();
        assert.ok(refusal.includes(says), refusal);
        assert.ok(await page.locator('#words-refusal').isVisible());
        await page.mouse.move(5, 5);  // off the box: nothing but the refusal keeps it up
        await page.waitForTimeout(4000);  // past the hiding and its fading out
        assert.ok(await page.locator('#words-refusal').isVisible(), 'kept in sight until mended');
        assert.equal(page.url(), `${site.address}index.html?text=before`, 'the address is kept');
        assert.equal(await page.evaluate(() => document.body.dataset.starts), '1', 'not started again');
        assert.deepEqual(await handedPictures(page), pictures);
        await waitForFrames(page, (await framesOf(page)) + 3);
        // The next words that fit clear the refusal.
        await setWordsInBox(page, 'after');
        assert.equal(await page.locator('#words-refusal').isVisible(), false);
        assert.equal(page.url(), `${site.address}index.html?text=after`);
        page.noErrors();
        await page.close();
      });
  }

  check('controls_hide', 'the box and the controls hide while the display runs, back on a move or a key',
    async () => {
      const page = await open('index.html');
      await waitForFrames(page, 3);
      assert.ok(await page.locator('#words').isVisible(), 'shown at first');
      await page.waitForFunction(() => document.body.dataset.idle !== undefined, null,
        {timeout: 10_000});
      await page.waitForTimeout(500);  // the fading out
      assert.equal(await page.locator('#words').isVisible(), false, 'hidden when nothing moves');
      assert.equal(await page.evaluate(() => getComputedStyle(document.body).cursor), 'none');
      await page.mouse.move(100, 100);
      await page.mouse.move(120, 110);
      assert.ok(await page.locator('#words').isVisible(), 'back on a pointer move');
      await page.waitForFunction(() => document.body.dataset.idle !== undefined, null,
        {timeout: 10_000});
      await page.keyboard.press('Shift');
      assert.ok(await page.locator('#words').isVisible(), 'back on a key');
      // Typed in, the box stays.
      await page.locator('#words-text').focus();
      await page.waitForTimeout(4000);
      assert.ok(await page.locator('#words').isVisible(), 'kept while typed in');
      page.noErrors();
      await page.close();
    });

  check('full_screen_controls', 'the button, F and F11 enter and leave full screen; the picture ' +
    'stays 4:3 between black bars', async () => {
    const page = await open('index.html', {width: 1200, height: 700});
    await waitForFrames(page, 2);
    const enter = {
      button: () => page.locator('#full-screen').click(),
      F: () => page.keyboard.press('KeyF'),
      F11: () => page.keyboard.press('F11'),
    };
    for (const [name, press] of Object.entries(enter)) {
      await page.mouse.move(10, 10);  // the controls shown
      await press();
      await page.waitForFunction(() => document.fullscreenElement !== null, null, {timeout: 5000})
        .catch(() => assert.fail(`${name} did not enter full screen`));
      await page.waitForFunction(() => !document.getElementById('hint').checkVisibility());
      const shown = await page.evaluate(() => {
        const rect = document.getElementById('view').getBoundingClientRect();
        return {width: rect.width, height: rect.height, left: rect.left, top: rect.top,
          right: window.innerWidth - rect.right, bottom: window.innerHeight - rect.bottom,
          background: getComputedStyle(document.body).backgroundColor};
      });
      assert.ok(Math.abs(shown.width * 3 - shown.height * 4) <= 4, `${name}: 4:3, ${JSON.stringify(shown)}`);
      assert.ok(Math.abs(shown.left - shown.right) <= 1 && Math.abs(shown.top - shown.bottom) <= 1,
        `${name}: centred between bars, ${JSON.stringify(shown)}`);
      assert.equal(shown.background, 'rgb(0, 0, 0)');
      // The label follows the fullscreenchange event, which comes a frame after the state.
      await page.waitForFunction(
        () => document.getElementById('full-screen').textContent === 'Leave full screen', null,
        {timeout: 5000}).catch(() => assert.fail(`${name}: the button does not say Leave full screen`));
      await page.mouse.move(20, 20);
      await press();
      await page.waitForFunction(() => document.fullscreenElement === null, null, {timeout: 5000})
        .catch(() => assert.fail(`${name} did not leave full screen`));
    }
    page.noErrors();
    await page.close();
  });

  // Held pictures: the screen, and a stage with a box of its own shape (8:3).
  const saves = [
    {name: 'the screen', query: '', size: [1280, 960], rows: 400, across: 4},
    {name: 'the relief', query: '&stage=relief', size: [1280, 480], rows: 200, across: 2},
  ];
  for (const {name, query, size, rows, across} of saves) {
    check('save_picture', `S saves ${name} as a sharp ${size.join(' × ')} PNG named after its time`,
      {timeout: 120_000}, async () => {
        const pass = 1100;
        const page = await open(`test.html?start=12:00:00.00&fps=60&pass=${pass}${query}`);
        await page.waitForFunction((k) => document.body.dataset.pass === String(k), pass,
          {timeout: 100_000});
        const time = await page.evaluate(() => document.body.dataset.time);
        // Pass 1100 at 60 a second is 18.33 s on: the name is the simulated clock's, to a tick.
        const [, h, m, sec] = time.match(/^(\d\d):(\d\d):(\d\d\.\d\d)$/).map(Number);
        assert.ok(Math.abs(h * 3600 + m * 60 + sec - (12 * 3600 + pass / 60)) < 0.1, time);
        const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('KeyS')]);
        assert.equal(download.suggestedFilename(), `glasspane-${time.replace(/[:.]/g, '-')}.png`);
        const file = join(scratch, download.suggestedFilename());
        await download.saveAs(file);
        const saved = decodePng(file);
        assert.deepEqual([saved.width, saved.height], size);
        const screen = await canvasPixels(page);
        assert.equal(screen.height, rows);
        // Whole factors across: every column is its screen column's, exactly, where a row is
        // one screen line's; rows between two lines mix those two alone.
        let own = 0;
        for (let y = 0; y < saved.height; ++y) {
          const line = Math.floor(((y + 0.5) * rows) / saved.height);
          const neighbours = [line - 1, line, line + 1].filter((l) => l >= 0 && l < rows);
          let matches = null;
          for (const l of neighbours) {
            let same = true;
            for (let x = 0; x < saved.width && same; ++x) {
              const a = (y * saved.width + x) * 4;
              const b = (l * screen.width + Math.floor(x / across)) * 4;
              for (let c = 0; c < 3; ++c) same &&= saved.data[a + c] === screen.data[b + c];
            }
            if (same) matches = l;
          }
          if (matches !== null) ++own;
        }
        // 960 rows of 400 lines: 2.4 rows a line, at least two of its own for each.
        assert.ok(own >= saved.height * 0.6, `${own} of ${saved.height} rows are one line's exactly`);
        page.noErrors();
        await page.close();
      });
  }

  check('save_button', 'the button saves the live screen, named after the time it shows',
    async () => {
      const page = await open('index.html');
      await waitForFrames(page, 5);
      const [download] = await Promise.all([page.waitForEvent('download'),
        page.locator('#save-picture').click()]);
      assert.match(download.suggestedFilename(), /^glasspane-\d\d-\d\d-\d\d-\d\d\.png$/);
      const file = join(scratch, 'live.png');
      await download.saveAs(file);
      const saved = decodePng(file);
      assert.deepEqual([saved.width, saved.height], [1280, 960]);
      assert.ok(saved.data.some((value, i) => i % 4 !== 3 && value !== 0), 'the lights show');
      page.noErrors();
      await page.close();
    });

  check('offline_reload', 'once loaded the page reloads with no network and runs', async () => {
    const page = await open('index.html');
    await waitForFrames(page, 3);
    await waitForServiceWorker(page);
    // Words set once while online bring the typesetter and its face into the cache.
    await page.goto(`${site.address}index.html?text=online`);
    await waitForFrames(page, 3);
    // A file beyond the page's own (as the typesetter and its font are) is kept once fetched.
    const beyond = () => page.evaluate(async () => {
      const response = await fetch('icons/glasspane-256.png');
      return (await response.arrayBuffer()).byteLength > 0 ? response.status : 0;
    });
    assert.equal(await beyond(), 200);
    await page.context().setOffline(true);
    await page.reload();
    await waitForFrames(page, 10);
    assert.equal(await page.locator('#serve').count(), 0);
    assert.equal(await beyond(), 200, 'kept since it was used');
    await page.goto(`${site.address}index.html?text=offline`);
    await waitForFrames(page, 3);
    assert.equal((await handedPictures(page))?.length, 40000, 'words set offline');
    page.noErrors();
    await page.close();
  });

  check('offline_new_build', 'a new build replaces what the page keeps', {timeout: 60_000}, async () => {
    const folder = join(scratch, 'build-copy');
    cpSync(webDir, folder, {recursive: true});
    const own = await serve(folder);
    try {
      const page = await open('index.html', undefined, {at: own.address});
      await waitForFrames(page, 3);
      await waitForServiceWorker(page);
      const kept = () => page.evaluate(async () => {
        const names = await caches.keys();
        const cached = names.length === 1 ? await (await caches.open(names[0])).match('page.js') : null;
        return {names, pageScript: cached ? await cached.text() : null};
      });
      const before = await kept();
      assert.equal(before.names.length, 1);
      // The build changes page.js; its service worker is made again, as the build makes it.
      appendFileSync(join(folder, 'page.js'), '\n// the next build\n');
      const here = dirname(fileURLToPath(import.meta.url));
      execFileSync('cmake', [`-DIN=${join(here, '..', 'service_worker.js.in')}`, `-DDIR=${folder}`,
        '-P', join(here, '..', 'make_service_worker.cmake')]);
      await page.reload();
      for (let tries = 0; ; ++tries) {
        const {names} = await kept();
        if (names.length === 1 && names[0] !== before.names[0]) break;
        assert.ok(tries < 100, `the new build's cache within 10 s: ${names.join(', ')}`);
        await page.waitForTimeout(100);
      }
      await page.reload();
      await waitForFrames(page, 3);
      const after = await kept();
      assert.equal(after.names.length, 1, 'one cache, the new build\'s');
      assert.notEqual(after.names[0], before.names[0]);
      assert.ok(after.pageScript.endsWith('// the next build\n'), 'the new page script is kept');
      page.noErrors();
      await page.close();
    } finally {
      own.server.close();
    }
  });

  check('file_page_says_serve', 'opened as a file, the page says in one line how to serve it',
    async () => {
      const page = await open('index.html', undefined, {at: `file://${webDir}/`});
      const line = await page.locator('#serve').textContent();
      assert.match(line, /serve this folder \(scripts\/run-web, or python3 -m http\.server in it\)/);
      assert.equal(line.split('\n').length, 1);
      assert.equal(await page.locator('canvas').count(), 0, 'no black canvas');
      assert.equal(await page.locator('#words').count(), 0, 'no controls that cannot work');
      page.noErrors();
      await page.close();
    });

  check('missing_program_says_so', 'served without its .wasm, the page says in one line what failed',
    async () => {
      const folder = join(scratch, 'no-wasm');
      cpSync(webDir, folder, {recursive: true});
      rmSync(join(folder, 'glasspane.wasm'));
      const own = await serve(folder);
      try {
        const page = await open('index.html', undefined, {at: own.address});
        await page.waitForSelector('#serve');
        const line = await page.locator('#serve').textContent();
        assert.match(line, /^glasspane could not load its program \(glasspane\.wasm\)/);
        assert.match(line, /scripts\/run-web/);
        assert.equal(await page.locator('canvas').count(), 0, 'no black canvas');
        await page.close();
      } finally {
        own.server.close();
      }
    });

  check('chinese_costs_little', 'a Chinese text costs at most 2 MB more than an English one, ' +
    'its faces fetched only then', {timeout: 120_000}, async (t) => {
    const cost = async (text) => {
      const answers = [];
      const own = await serve(webDir, 0, (path, status, bytes) => answers.push({path, status, bytes}));
      try {
        const page = await open(`index.html?text=${encodeURIComponent(text)}`, undefined, {at: own.address});
        await waitForFrames(page, 5);
        await page.waitForTimeout(300);
        page.noErrors();
        await page.close();
      } finally {
        own.server.close();
      }
      const total = answers.reduce((sum, answer) => sum + answer.bytes, 0);
      t.diagnostic(`${text}: ${total} bytes, faces ${answers.filter((a) => a.path.includes('faces/'))
        .map((a) => `${a.path} ${a.bytes}`).join(', ')}`);
      return {total, faces: answers.filter((answer) => answer.path.includes('faces/')).length};
    };
    const english = await cost('happy/new year');
    const chinese = await cost('新年/快乐');
    assert.equal(english.faces, 0, 'an English text fetches no face');
    assert.ok(chinese.faces > 0, 'a Chinese text fetches its pieces');
    assert.ok(chinese.total - english.total <= 2_000_000,
      `${chinese.total} bytes against ${english.total}`);
  });

  check('first_load_bytes', 'the plain page\'s first load, all of it, is under 300 KB',
    async (t) => {
      const answers = [];
      const own = await serve(webDir, 0, (path, status, bytes) => answers.push({path, status, bytes}));
      try {
        const page = await open('index.html', undefined, {at: own.address});
        await waitForFrames(page, 30);
        await waitForServiceWorker(page);
        await page.waitForTimeout(500);
        const total = answers.reduce((sum, answer) => sum + answer.bytes, 0);
        t.diagnostic(`${total} bytes in ${answers.length} answers: ` +
          answers.map((answer) => `${answer.path} ${answer.status} ${answer.bytes}`).join(', '));
        assert.ok(total < 300_000, `${total} bytes`);
        assert.ok(answers.some((answer) => answer.path.endsWith('glasspane.wasm')));
        page.noErrors();
        await page.close();
      } finally {
        own.server.close();
      }
    });
});

// ---- On a phone: a 390 × 844 screen held upright, touched rather than typed on.

const phone = {viewport: {width: 390, height: 844},
  context: {isMobile: true, hasTouch: true, deviceScaleFactor: 3}};

function openOnPhone(path, context = {}) {
  return open(path, phone.viewport, {context: {...phone.context, ...context}});
}

// Where an element lies, as the page lays it out.
function rectOf(page, selector) {
  return page.locator(selector).evaluate((element) => {
    const r = element.getBoundingClientRect();
    return {left: r.left, right: r.right, top: r.top, bottom: r.bottom, width: r.width,
      height: r.height};
  });
}

group('the page on a phone', () => {
  check('phone_layout', 'at 390 × 844 with touch nothing runs off the sides, the picture is 4:3 ' +
    'across the width, the hint names touches and the box covers no line below the picture',
  async () => {
    const page = await openOnPhone('index.html');
    await waitForFrames(page, 3);
    await page.keyboard.press('Shift+Slash');  // the stage buttons too
    await page.waitForFunction(() => !document.getElementById('stages').hidden);
    await page.waitForTimeout(100);
    const view = await rectOf(page, '#view');
    assert.ok(Math.abs(view.width - 390) <= 1, `across the width: ${JSON.stringify(view)}`);
    assert.ok(Math.abs(view.width * 3 - view.height * 4) <= 4, `4:3: ${JSON.stringify(view)}`);
    // Every element shown lies within the width, none wider than its box shows.
    const off = await page.evaluate(() => [...document.querySelectorAll('body *')]
      .filter((element) => element.checkVisibility())
      .filter((element) => {
        const r = element.getBoundingClientRect();
        return r.left < -0.5 || r.right > window.innerWidth + 0.5 ||
          element.scrollWidth > element.clientWidth + 1 && getComputedStyle(element).overflowX === 'hidden';
      })
      .map((element) => element.id || element.className || element.tagName));
    assert.deepEqual(off, [], 'nothing runs off the sides');
    const hint = await page.locator('#hint').innerText();
    assert.match(hint, /tap/i);
    assert.doesNotMatch(hint, /Esc|F11|\bS saves/, 'no keys named on a touch screen');
    // The box, shown, covers neither the caption nor the hint.
    await page.touchscreen.tap(10, 10);
    assert.ok(await page.locator('#words').isVisible());
    const words = await rectOf(page, '#words');
    for (const line of ['#caption', '#hint']) {
      const r = await rectOf(page, line);
      assert.ok(words.bottom <= r.top || words.top >= r.bottom,
        `the box ${JSON.stringify(words)} covers ${line} ${JSON.stringify(r)}`);
    }
    assert.ok(words.left >= 0 && words.right <= 390 && words.bottom <= 844, 'the box on the screen');
    page.noErrors();
    await page.close();
  });

  check('phone_touches', 'a tap brings the controls back, a double tap goes full screen and back',
    async () => {
      const page = await openOnPhone('index.html');
      await waitForFrames(page, 3);
      await page.waitForFunction(() => document.body.dataset.idle !== undefined, null,
        {timeout: 10_000});
      await page.waitForTimeout(500);  // the fading out
      assert.equal(await page.locator('#words').isVisible(), false, 'hidden when nothing moves');
      const view = await rectOf(page, '#view');
      const x = view.left + view.width / 2;
      const y = view.top + view.height / 2;
      await page.touchscreen.tap(x, y);
      assert.ok(await page.locator('#words').isVisible(), 'back on a tap');
      assert.equal(await page.evaluate(() => document.fullscreenElement), null, 'one tap is not two');
      for (const [wanted, what] of [[true, 'enter'], [false, 'leave']]) {
        await page.waitForTimeout(600);  // apart from the taps before
        const at = await rectOf(page, '#view');
        await page.touchscreen.tap(at.left + at.width / 2, at.top + at.height / 2);
        await page.touchscreen.tap(at.left + at.width / 2, at.top + at.height / 2);
        await page.waitForFunction((on) => (document.fullscreenElement !== null) === on, wanted,
          {timeout: 5000}).catch(() => assert.fail(`a double tap did not ${what} full screen`));
      }
      page.noErrors();
      await page.close();
    });

  check('share_button', '"Share" beside "Copy link" opens the share sheet with the link, where ' +
    'the browser has one, and copies the link where it has none', async () => {
    for (const sheet of [true, false]) {
      const page = await openOnPhone('index.html?text=shared', sheet ? {} :
        {permissions: ['clipboard-read', 'clipboard-write']});
      if (sheet) {
        await page.evaluate(() => {
          window.shared = [];
          navigator.share = async (data) => { window.shared.push(data); };
        });
      } else {
        await page.evaluate(() => { delete Navigator.prototype.share; });
      }
      await waitForFrames(page, 3);
      const beside = await page.locator('#copy-link').evaluate((copy) =>
        copy.nextElementSibling?.id);
      assert.equal(beside, 'share-link');
      assert.equal(await page.locator('#share-link').textContent(), 'Share');
      await page.locator('#share-link').click();
      const link = `${site.address}index.html?text=shared`;
      if (sheet) {
        await page.waitForFunction(() => window.shared.length === 1);
        assert.deepEqual(await page.evaluate(() => window.shared[0]), {title: 'glasspane', url: link});
      } else {
        await page.waitForFunction(() => document.getElementById('words-said').textContent === 'Link copied');
        assert.equal(await page.evaluate(() => navigator.clipboard.readText()), link);
      }
      page.noErrors();
      await page.close();
    }
  });

  check('save_names_path', 'a picture saved with the lights\' path drawn keeps it, and its name ' +
    'says so', async () => {
    const page = await open('index.html');
    await waitForFrames(page, 5);
    await page.keyboard.press('KeyP');
    await page.waitForFunction(() => document.body.dataset.lightPath !== undefined);
    const [download] = await Promise.all([page.waitForEvent('download'), page.keyboard.press('KeyS')]);
    assert.match(download.suggestedFilename(), /^glasspane-\d\d-\d\d-\d\d-\d\d-with-path\.png$/);
    await page.keyboard.press('KeyP');
    await page.waitForFunction(() => document.body.dataset.lightPath === undefined);
    page.noErrors();
    await page.close();
  });
});

// Suites are defined as the file loads, so every case name is known here.
if (listing) {
  console.log([...caseNames].join('\n'));
} else if (onlyCase && !caseNames.has(onlyCase)) {
  test(`the case ${onlyCase}`, () => {
    assert.fail(`no case named ${onlyCase}; the cases are ${[...caseNames].join(', ')}`);
  });
}
