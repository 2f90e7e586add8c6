// The thermal result page as `corvalane show --html` writes it, in Chromium:
// from 800 px on every column of its report table is in view, without
// scrolling; a phone scrolls inside the table, never the page.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { after, before, test } from 'node:test';
import { executable, launchBrowser, screenshot } from './support.js';

const here = dirname(fileURLToPath(import.meta.url));
let browser;
let work;
let html;

before(async () => {
  // The checked-in thermal result with reports as wide as a real run's:
  // 16 cores, numbers with every digit the page prints.
  const result = JSON.parse(readFileSync(join(here, '../corvalane/document/data/thermal.cv3'), 'utf8'));
  const report = (timestamp) => ({
    timestamp,
    core: 15,
    core_type: '',
    frequency: 4700,
    frequencies: Array(16).fill(4700000000),
    runtime_target: 0.0999815432,
    runtime_mean: 0.0998123456,
    runtime_stddev: 0.000518713245,
  });
  result.results = [report(5.00123), report(10.0031), report(3605.25)];
  result.runtime = 3607.91;
  work = mkdtempSync(join(tmpdir(), 'corvalane-pages-'));
  writeFileSync(join(work, 'thermal.cv3'), JSON.stringify(result));
  html = execFileSync(executable, ['show', join(work, 'thermal.cv3'), '--html'], { encoding: 'utf8' });
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

// How the report table sits in its box: the widths, and how far its last
// column reaches past the box's right edge (positive: hidden).
async function measure(viewport) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  await page.setContent(html);
  const box = page.locator('.scroll');
  const sizes = await box.evaluate((element) => {
    const right = element.getBoundingClientRect().right;
    const cells = [...element.querySelectorAll('tr > :last-child')];
    return {
      scrollWidth: element.scrollWidth,
      clientWidth: element.clientWidth,
      overhang: Math.max(...cells.map((cell) => cell.getBoundingClientRect().right - right)),
      pageWidth: document.documentElement.scrollWidth,
    };
  });
  await screenshot(page, `thermal-page-${viewport.width}`);
  await context.close();
  return sizes;
}

for (const width of [800, 1000, 1280]) {
  test(`every column of the thermal reports is in view at ${width} px`, async () => {
    const sizes = await measure({ width, height: 900 });
    assert.ok(sizes.scrollWidth <= sizes.clientWidth, JSON.stringify(sizes));
    assert.ok(sizes.overhang <= 0.5, JSON.stringify(sizes));
  });
}

test('a phone scrolls the thermal reports inside their table', async () => {
  const sizes = await measure({ width: 390, height: 844 });
  assert.ok(sizes.pageWidth <= 390, JSON.stringify(sizes));
});
