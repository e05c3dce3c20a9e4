// The browser build as a person meets it, in headless Chromium: frames arrive, the canvas shows
// exactly the emulated PC's picture, the 4:3 box scaled sharply, the blend key, Esc leaving the
// credits, and your own words through ?text=.
//   GLASSPANE_WEB_DIR       the built pages (index.html, test.html, .js, .wasm)
//   GLASSPANE_SNAPSHOT      the native glasspane-snapshot tool
//   CHROMIUM                the browser (default: chromium on PATH)
//   GLASSPANE_WEB_CASE      only the case of this name (each is a CTest test); all when unset
import assert from 'node:assert/strict';
import {execFileSync} from 'node:child_process';
import {mkdtempSync, readFileSync, rmSync, writeFileSync} from 'node:fs';
import {tmpdir} from 'node:os';
import {join} from 'node:path';
import {after, before, describe, test} from 'node:test';
import {chromium} from 'playwright-core';
import {serve} from './server.mjs';

const webDir = process.env.GLASSPANE_WEB_DIR;
const snapshotTool = process.env.GLASSPANE_SNAPSHOT;
const onlyCase = process.env.GLASSPANE_WEB_CASE;
const executablePath = process.env.CHROMIUM ||
  execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
const flags = ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
  '--disable-background-networking', '--disable-component-update', '--disable-sync'];
const width = 320;
const height = 400;

let browser;
let site;
let scratch;

// A case runs when no case is chosen or it is the chosen one; a chosen name that no case has
// fails, so that a renamed case cannot leave its CTest test passing on nothing.
const caseNames = new Set();
function check(name, title, ...rest) {
  caseNames.add(name);
  if (!onlyCase || onlyCase === name) test(title, ...rest);
}

before(async () => {
  assert.ok(webDir, 'GLASSPANE_WEB_DIR names the built pages');
  site = await serve(webDir);
  browser = await chromium.launch({executablePath, headless: true, args: flags});
  scratch = mkdtempSync(join(tmpdir(), 'glasspane-web-'));
});

after(async () => {
  await browser?.close();
  site?.server.close();
  if (scratch) rmSync(scratch, {recursive: true, force: true});
});

// A page with its console watched: every error there fails the test that opened it.
async function open(path, viewport = {width: 960, height: 740}) {
  const page = await browser.newPage({viewport});
  const errors = [];
  page.on('console', (message) => {
    if (message.type() === 'error') errors.push(message.text());
  });
  page.on('pageerror', (error) => errors.push(String(error)));
  page.on('requestfailed', (request) => errors.push(`${request.url()} failed`));
  page.on('response', (response) => {
    if (response.status() >= 400) errors.push(`${response.url()}: ${response.status()}`);
  });
  await page.goto(site.address + path);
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

// The stages in their order, as keys 2 to 8 and the buttons show them (1 is the screen).
const stages = [
  {name: 'grain', size: [320, 200], says: 'Grain'},
  {name: 'relief', size: [640, 200], says: 'Relief'},
  {name: 'refraction', size: [640, 200], says: 'Refraction map'},
  {name: 'disc', size: [320, 200], says: 'Disc texture'},
  {name: 'windows', size: [640, 200], says: 'Light windows'},
  {name: 'channels', size: [640, 400], says: 'Channels'},
  {name: 'lines', size: [640, 400], says: 'Line pairs'},
];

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

describe('the real page', () => {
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
    for (const [i, stage] of stages.entries()) {
      await page.keyboard.press(`Digit${i + 2}`);
      await waitForFrames(page, (await framesOf(page)) + 2);
      assert.ok((await captionOf(page)).startsWith(stage.says), await captionOf(page));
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
    await page.locator('#stage-button-5').click();
    await waitForFrames(page, (await framesOf(page)) + 2);
    assert.ok((await captionOf(page)).startsWith('Light windows'));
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

describe('sharp scaling', () => {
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

describe('the test page', () => {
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
      for (const stage of stages) {
        const expected = expectedStage(start, fps, pass, stage.name);
        const page = await open(`test.html?start=${start}&fps=${fps}&pass=${pass}&stage=${stage.name}`);
        await page.waitForFunction((k) => document.body.dataset.pass === String(k), pass,
          {timeout: 100_000});
        assert.ok((await captionOf(page)).startsWith(stage.says), stage.name);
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

describe('your own words', () => {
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

  const refusals = [
    {name: 'text_refused_too_long', query: 'text=one%20line%20far%20too%20long%20for%20the%20glass',
      says: 'page 1 ("one line far too long for the glass") does not fit on the glass with ' +
        'letters of 24 pixels or more'},
    {name: 'text_refused_not_utf8', query: 'text=ok&text=%FF', says: 'page 2: the text is not UTF-8'},
    // U+0378 is not a character yet: no font has it.
    {name: 'text_refused_no_letter', query: 'text=ok&text=a%CD%B8b',
      says: "page 2: no font of this browser has a letter for '\u0378' (U+0378)"},
    {name: 'text_refused_six', query: 'text=1&text=2&text=3&text=4&text=5&text=6',
      says: '6 texts; the glass shows at most 5 pages'},
  ];
  for (const {name, query, says} of refusals) {
    check(name, `refuses ?${query} on the page, and nothing starts`, async () => {
      const page = await open(`index.html?${query}`);
      const requested = [];
      page.on('request', (request) => requested.push(request.url()));
      await page.waitForSelector('#refusal');
      const shown = await page.locator('#refusal').textContent();
      assert.ok(shown.includes(says), shown);
      assert.equal(await page.evaluate(() => document.body.dataset.error), shown);
      assert.equal(await page.locator('canvas').count(), 0, 'no canvas');
      await page.waitForTimeout(300);
      assert.equal(await framesOf(page), 0, 'no frames');
      assert.ok(!requested.some((url) => url.includes('glasspane.')), requested.join(' '));
      page.noErrors();
      await page.close();
    });
  }
});

// Suites are defined as the file loads, so every case name is known here.
if (onlyCase && !caseNames.has(onlyCase)) {
  test(`the case ${onlyCase}`, () => {
    assert.fail(`no case named ${onlyCase}; the cases are ${[...caseNames].join(', ')}`);
  });
}
