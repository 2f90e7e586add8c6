// The shell: the page opens on the main screen with this machine's facts, at
// phone and desktop widths.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { after, before, test } from 'node:test';
import { DESKTOP, PHONE, executable, launchBrowser, openPage, screenshot, startServer } from './support.js';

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
});
