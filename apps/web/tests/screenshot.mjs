// Takes the README's screenshot of the browser build: the page in a 960 × 740 window, the picture
// held about eighteen seconds in, after the lights have separated.
//   node screenshot.mjs BUILT_PAGES OUT.png
import {execFileSync} from 'node:child_process';
import {chromium} from 'playwright-core';
import {serve} from './server.mjs';

const [pages, out] = process.argv.slice(2);
if (!pages || !out) {
  console.error('usage: node screenshot.mjs BUILT_PAGES OUT.png');
  process.exit(2);
}
const executablePath = process.env.CHROMIUM ||
  execFileSync('sh', ['-c', 'command -v chromium'], {encoding: 'utf8'}).trim();
const site = await serve(pages);
const browser = await chromium.launch({executablePath, headless: true,
  args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
    '--disable-background-networking', '--disable-component-update', '--disable-sync']});
try {
  const page = await browser.newPage({viewport: {width: 960, height: 740}});
  const pass = 1100;
  await page.goto(`${site.address}test.html?start=12:00:00.00&fps=60&pass=${pass}`);
  await page.waitForFunction((k) => document.body.dataset.pass === String(k), pass);
  // The real page's hint line, as a visitor sees it.
  await page.evaluate(() => {
    document.getElementById('hint').textContent =
      'Esc to leave, F (or a double click) for full screen, B for the blend look';
  });
  await page.screenshot({path: out});
} finally {
  await browser.close();
  site.server.close();
}
