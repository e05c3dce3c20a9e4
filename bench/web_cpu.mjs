// The browser page's processor time beside a plain canvas page (bench/plain_canvas.html: a new
// 320 × 400 picture put into a canvas 18.2 times a second and scaled by the browser), each alone
// in one headless Chromium with the same window, over the same seconds, taking turns. The time
// is every process of the browser's together (user + system, from /proc), as a share of a core.
// Prints `key value` lines:
//   web_cpu_page      the page's share of a core, per cent (the best round)
//   web_cpu_plain     the plain canvas page's
//   web_cpu_ratio     the first over the second: under 1 the page costs the browser less
//   web_passes_page   the page's passes a second in that round (one an animation frame)
//   web_pictures_plain the plain canvas page's new pictures a second in its round
// A report, never a test. Run by bench/web_cpu.sh, which names what it needs.
// Usage: node web_cpu.mjs PAGES-DIR SECONDS ROUNDS
import {copyFileSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync} from 'node:fs';
import {createRequire} from 'node:module';
import {tmpdir} from 'node:os';
import {dirname, join} from 'node:path';
import {fileURLToPath} from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const tests = join(here, '..', 'apps', 'web', 'tests');
const {chromium} = createRequire(join(tests, 'package.json'))('playwright-core');
const {serve, PageFiles} = await import(join(tests, 'server.mjs'));

const [pagesDir, secondsArgument, roundsArgument] = process.argv.slice(2);
const seconds = Number(secondsArgument ?? 20);
const rounds = Number(roundsArgument ?? 2);
const settle = 3;  // start-up and the first page build are not the steady state
const hz = Number(process.env.CLK_TCK ?? 100);  // the clock ticks a second of /proc's times

// The processor ticks of every process below this one (the browser and its children).
function browserTicks() {
  const parents = new Map();
  const ticks = new Map();
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    let stat;
    try {
      stat = readFileSync(`/proc/${name}/stat`, 'utf8');
    } catch {
      continue;  // ended while the list was read
    }
    const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
    parents.set(Number(name), Number(fields[1]));
    ticks.set(Number(name), Number(fields[11]) + Number(fields[12]));
  }
  let total = 0;
  for (const [pid, tick] of ticks) {
    for (let up = parents.get(pid); up !== undefined && up > 1; up = parents.get(up)) {
      if (up === process.pid) {
        total += tick;
        break;
      }
    }
  }
  return total;
}

const framesOf = (page) => page.evaluate(() => Number(document.body.dataset.frames ?? 0));
const wait = (s) => new Promise((done) => setTimeout(done, s * 1000));

// The plain page in a folder of its own, served as the built page is (the server serves the
// files its folder lists).
const plainDir = mkdtempSync(join(tmpdir(), 'glasspane-plain-canvas-'));
process.on('exit', () => rmSync(plainDir, {recursive: true, force: true}));
copyFileSync(join(here, 'plain_canvas.html'), join(plainDir, 'plain_canvas.html'));
writeFileSync(join(plainDir, PageFiles), 'plain_canvas.html\n');
const pages = await serve(pagesDir);
const plain = await serve(plainDir);
const executablePath = process.env.CHROMIUM || 'chromium';
const browser = await chromium.launch({
  executablePath, headless: true,
  args: ['--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-component-update',
    '--disable-sync'],
});
const best = {page: null, plain: null};
try {
  for (let round = 0; round < rounds; ++round) {
    for (const [name, address] of [['page', pages.address], ['plain', plain.address + 'plain_canvas.html']]) {
      const page = await browser.newPage({viewport: {width: 1280, height: 1024}});
      await page.goto(address);
      await page.waitForFunction(() => Number(document.body.dataset.frames ?? 0) >= 2, null, {timeout: 60000});
      await wait(settle);
      const ticks0 = browserTicks();
      const frames0 = await framesOf(page);
      await wait(seconds);
      const ticks1 = browserTicks();
      const frames1 = await framesOf(page);
      await page.close();
      const cpu = 100 * (ticks1 - ticks0) / hz / seconds;
      if (best[name] === null || cpu < best[name].cpu) best[name] = {cpu, fps: (frames1 - frames0) / seconds};
    }
  }
} finally {
  await browser.close();
  pages.server.close();
  plain.server.close();
}
const line = (key, value) => console.log(`${key} ${value}`);
line('web_cpu_page', best.page.cpu.toFixed(1));
line('web_cpu_plain', best.plain.cpu.toFixed(1));
line('web_cpu_ratio', (best.page.cpu / best.plain.cpu).toFixed(2));
line('web_passes_page', best.page.fps.toFixed(1));
line('web_pictures_plain', best.plain.fps.toFixed(1));
