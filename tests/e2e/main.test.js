// The shell: the page opens on the main screen with this machine's facts, at
// phone and desktop widths.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { DESKTOP, PHONE, executable, launchBrowser, openPage, screenshot, startServer, waitFor } from './support.js';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  const { token } = server;
  const status = await server?.stop();
  assert.equal(status?.code, 0, 'serve stops cleanly on Ctrl-C');
  // The token is printed once, in the start-up URL, and never again.
  const { stdout, stderr } = server.output();
  assert.equal(stdout.split(token).length - 1, 1);
  assert.equal(stderr.includes(token), false);
});

test('the main screen shows this machine', async () => {
  // What `corvalane sysinfo` prints is what the main screen must show.
  const sysinfo = execFileSync(executable, ['sysinfo'], { encoding: 'utf8' });
  const os = sysinfo.match(/^Operating System: (.*)$/m) || sysinfo.match(/^OS: (.*)$/m);
  const page = await openPage(browser, server, DESKTOP);
  assert.equal(new URL(page.url()).search, '', 'the token leaves the address bar');
  await page.waitForSelector('[data-testid="Benchmark"]');
  const rows = await page.locator('.info-cell .info-title').allTextContents();
  assert.deepEqual(rows, ['Model', 'OS', 'Processor', 'Memory']);
  const values = await page.locator('.info-cell .info-value').allTextContents();
  if (os) assert.ok(values[1].includes(os[1].trim().split(' ')[0]), `OS row "${values[1]}"`);
  assert.match(values[2], / @ /);
  assert.match(await page.locator('.nav-title').first().textContent(), /Corvalane/);
  await screenshot(page, 'main-desktop');
  await page.context().close();
});

test('the phone width shows one column', async () => {
  const page = await openPage(browser, server, PHONE);
  assert.equal(await page.locator('.welcome').isVisible(), false, 'no welcome placeholder on a phone');
  assert.equal(await page.locator('[data-testid="Benchmark"]').isVisible(), true);
  await screenshot(page, 'main-phone');
  await page.context().close();
});

test('requests without the cookie are refused', async () => {
  const response = await fetch(`${server.origin}/`);
  assert.equal(response.status, 403);
  assert.equal((await fetch(`${server.origin}/events`)).status, 403);
  // The address without its token: the page says how to get in.
  const context = await browser.newContext({ viewport: PHONE });
  const page = await context.newPage();
  assert.equal((await page.goto(`${server.origin}/`)).status(), 403);
  assert.match(await page.locator('body').innerText(),
    /Forbidden[\s\S]*Open the address the server printed, with its token, to go on\./);
  const card = await page.locator('.card').boundingBox();
  assert.ok(card.x >= 0 && card.x + card.width <= PHONE.width, `the card fits the window: ${JSON.stringify(card)}`);
  await screenshot(page, 'refused-no-token');
  await context.close();
});

// Contrast as WCAG computes it, of the colours the page draws: our greys
// reach 4.5:1; text on or in the palette's blues is large or bold enough for
// the 3:1 of large text; the keyboard's focus ring reaches 3:1 against what
// is around it.
// Runs in the page: for each selector, the first match's text contrast,
// font size and weight, and the contrast of its focus ring.
function measureInPage(selectors) {
  const channel = (c) => { c /= 255; return c <= 0.04045 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
  const parse = (text) => (text.match(/[\d.]+/g) || []).map(Number);
  const luminance = ([r, g, b]) => 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
  const background = (node) => {
    for (let n = node; n; n = n.parentElement) {
      const [r, g, b, a = 1] = parse(getComputedStyle(n).backgroundColor);
      if (a > 0.5) return [r, g, b];
    }
    return [255, 255, 255];
  };
  const ratio = (a, b) => {
    const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p);
    return (x + 0.05) / (y + 0.05);
  };
  return selectors.map((selector) => {
    const node = document.querySelector(selector);
    if (!node) return { selector, missing: true };
    const style = getComputedStyle(node);
    return {
      selector,
      ratio: ratio(parse(style.color), background(node)),
      size: parseFloat(style.fontSize),
      weight: Number(style.fontWeight),
      ring: ratio(parse(style.outlineColor), background(node)),
      ringAround: ratio(parse(style.outlineColor), background(node.parentElement)),
      ringWidth: parseFloat(style.outlineWidth),
      focused: document.activeElement === node,
    };
  });
}

function largeEnough({ size, weight }) {
  return size >= 24 || (size >= 18.66 && weight >= 700);
}

test('text and focus have the contrast they need', async () => {
  const page = await openPage(browser, server, DESKTOP);
  await page.waitForSelector('[data-testid="Benchmark"]');
  const cases = [
    ['[data-screen="main"] .info-cell .info-title', 'grey'],
    ['[data-screen="main"] .header-cell .title', 'grey'],
    ['[data-screen="main"] .menu-cell .title', 'grey'],
    ['.welcome div', 'grey'],
    ['[data-screen="main"] .nav-title', 'blue'],
    ['[data-screen="main"] [data-testid="settings"]', 'blue'],
  ];
  const measured = await page.evaluate(measureInPage, cases.map(([selector]) => selector));
  cases.forEach(([selector, kind], i) => {
    const m = measured[i];
    assert.ok(!m.missing, `${selector} is drawn`);
    if (kind === 'grey') assert.ok(m.ratio >= 4.5, `${selector}: ${JSON.stringify(m)}`);
    else assert.ok(m.ratio >= 3 && largeEnough(m), `${selector}: ${JSON.stringify(m)}`);
  });
  // The keyboard reaches the menu, and its focus shows at 3:1.
  await page.locator('[data-testid="Benchmark"]').focus();
  await page.keyboard.press('Tab');
  await page.keyboard.press('Shift+Tab');
  const [ring] = await page.evaluate(measureInPage, ['[data-testid="Benchmark"]']);
  assert.ok(ring.focused, 'the menu row has the focus');
  assert.ok(ring.ringWidth >= 2 && ring.ring >= 3 && ring.ringAround >= 3, `focus ring ${JSON.stringify(ring)}`);
  await page.context().close();
});

// The history's title was cut to "Previous Benchm…" in the menu column.
test('screen titles are not cut at 1280 px', async () => {
  const page = await openPage(browser, server, DESKTOP);
  await page.click('[data-testid="menu-2"]');
  const title = page.locator('[data-screen="history"] .nav-title');
  await title.waitFor();
  assert.equal(await title.textContent(), 'Previous Benchmarks');
  assert.equal(await title.evaluate((node) => node.scrollWidth <= node.clientWidth), true, 'the whole title shows');
  await page.click('[data-screen="history"] [data-testid="back"]');
  await page.context().close();
});

// A sheet takes the focus when it opens, keeps Tab inside, closes on
// Escape and hands the focus back.
test('a sheet takes the focus and gives it back', async () => {
  const page = await openPage(browser, server, PHONE);
  const opener = page.locator('[data-testid="settings"]');
  await opener.focus();
  await page.keyboard.press('Enter');
  await page.waitForSelector('.sheet [data-screen="settings"]');
  const inside = () => page.evaluate(() => !!document.activeElement.closest('.sheet'));
  await waitFor(inside, 'the sheet to take the focus', 10000);
  for (let i = 0; i < 4; i += 1) {
    await page.keyboard.press('Tab');
    assert.ok(await inside(), `focus inside the sheet after ${i + 1} Tab`);
  }
  assert.equal(await page.locator('[data-testid="Benchmark"]').evaluate((node) => !!node.closest('[inert]')), true);
  await page.keyboard.press('Escape');
  await page.waitForSelector('.sheet [data-screen="settings"]', { state: 'detached' });
  await waitFor(() => page.evaluate(() => document.activeElement?.dataset.testid === 'settings'), 'the focus back on Settings', 10000);
  await page.context().close();
});

// `corvalane serve --port PORT` on its own temporary folders; resolves once
// it printed its address.
async function serveOnPort(port) {
  const root = mkdtempSync(join(tmpdir(), 'corvalane-e2e-restart-'));
  const child = spawn(executable, ['serve', '--port', String(port)], {
    env: { ...process.env, XDG_DATA_HOME: join(root, 'data'), XDG_CONFIG_HOME: join(root, 'config') },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no address within 20 s: ${stdout}`)), 20000);
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      if (/http:\/\/\S+/.test(stdout)) { clearTimeout(timer); resolve(); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`serve exited ${code}`)); });
  });
  const exited = new Promise((resolve) => child.on('exit', (code) => resolve(code)));
  return {
    async stop() {
      child.kill('SIGINT');
      const code = await Promise.race([exited, new Promise((resolve) => setTimeout(() => resolve(null), 20000))]);
      if (code === null) child.kill('SIGKILL');
      rmSync(root, { recursive: true, force: true });
      return code;
    },
  };
}

// A tab from before a restart kept "Connecting…" for ever, and a reload gave
// a bare "Forbidden": both now say the server was restarted and to open the
// address it printed.
test('a tab from before a restart says to open the new address', async () => {
  const first = await startServer();
  const port = Number(new URL(first.origin).port);
  const page = await openPage(browser, first, PHONE);
  assert.equal((await first.stop())?.code, 0);
  const second = await serveOnPort(port);
  try {
    const banner = page.locator('#connection');
    await banner.filter({ hasText: 'The server was restarted. Open the address it printed to go on.' })
      .waitFor({ timeout: 30000 });
    const box = await banner.boundingBox();
    assert.ok(box.x >= 0 && box.x + box.width <= PHONE.width, `the message fits the window: ${JSON.stringify(box)}`);
    await screenshot(page, 'restarted-server');
    const response = await page.reload();
    assert.equal(response.status(), 403);
    assert.match(await page.locator('body').innerText(), /Forbidden[\s\S]*The server was restarted\. Open the address it printed to go on\./);
  } finally {
    await page.context().close();
    assert.equal(await second.stop(), 0);
  }
});
