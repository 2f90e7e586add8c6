// The history in two tabs: a tab whose list was drawn before the other
// tab's delete taps a row that is gone. The server acts on no other result,
// and the tab draws the list as it now is.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { DESKTOP, launchBrowser, openPage, screenshot, startServer, waitFor } from './support.js';

const sourceDir = process.env.CORVALANE_SOURCE_DIR || join(import.meta.dirname, '..', '..');
// The history lists names from Z to A: rows Gamma, Beta, Alpha.
const RESULTS = [['Result A', 'Alpha', 1700000000], ['Result B', 'Beta', 1700000100], ['Result C', 'Gamma', 1700000200]];

let server;
let browser;

before(async () => {
  server = await startServer();
  mkdirSync(server.resultsDir, { recursive: true });
  for (const [name, title, createdAt] of RESULTS) {
    copyFileSync(join(sourceDir, 'tests/corvalane/document/data/benchmark.cv3'), join(server.resultsDir, `${name}.cv3`));
    writeFileSync(join(server.resultsDir, `${name}.cv3i`), JSON.stringify({ Title: title, CreatedAt: createdAt, Score: '1234' }));
  }
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  assert.equal((await server?.stop())?.code, 0);
});

// A tab whose snapshots the test can hold back, as if the one drawn after the
// other tab's tap were still on its way: the tab keeps an event stream of its
// own (no shared worker) and its 'state' events wait while held.
async function openStaleableTab() {
  const context = await browser.newContext({ viewport: DESKTOP });
  const page = await context.newPage();
  await page.addInitScript(() => {
    window.SharedWorker = undefined;
    const Native = window.EventSource;
    let held = null;
    window.testEvents = {
      hold() { held = []; },
      release() {
        const queue = held;
        held = null;
        for (const item of queue) item.deliver();
      },
      held() { return (held || []).map((item) => item.state); },
    };
    window.EventSource = class extends Native {
      addEventListener(type, listener, options) {
        if (type !== 'state') return super.addEventListener(type, listener, options);
        return super.addEventListener(type, (event) => {
          if (!held) return listener.call(this, event);
          const state = JSON.parse(event.data);
          held.push({ state, deliver: () => listener.call(this, event) });
        }, options);
      }
    };
  });
  await page.goto(server.url);
  await page.waitForSelector('[data-screen="main"] .info-cell', { state: 'attached' });
  return page;
}

const titles = (page) => page.locator('[data-screen="history"] .history-row .title').allTextContents();
const files = () => readdirSync(server.resultsDir).sort();
// The titles of the history in a held snapshot.
const heldRows = (state) => (state.primary.at(-1).state.rows || []).map((row) => row.title);

async function showsTitles(page, expected, what) {
  await waitFor(async () => JSON.stringify(await titles(page)) === JSON.stringify(expected), what);
}

// Taps `selector` in the held tab and waits for the server's answer to it.
async function staleTap(page, selector) {
  const [response] = await Promise.all([
    page.waitForResponse((answer) => answer.url().endsWith('/action') && answer.request().method() === 'POST'),
    page.click(selector),
  ]);
  return { status: response.status(), sent: JSON.parse(response.request().postData()) };
}

test('a tab drawn before another tab\'s delete taps a row that is gone', async () => {
  const stale = await openStaleableTab();
  const other = await openPage(browser, server, DESKTOP);
  await other.click('[data-testid="menu-2"]');
  await showsTitles(stale, ['Gamma', 'Beta', 'Alpha'], 'the stale tab\'s list');
  await showsTitles(other, ['Gamma', 'Beta', 'Alpha'], 'the other tab\'s list');

  // Delete: the other tab deletes Beta; the stale tab still shows it second.
  await stale.evaluate(() => window.testEvents.hold());
  await other.click('[data-testid="history-delete-1"]');
  await showsTitles(other, ['Gamma', 'Alpha'], 'Beta gone in the other tab');
  assert.deepEqual(files(), ['Result A.cv3', 'Result A.cv3i', 'Result C.cv3', 'Result C.cv3i']);
  await waitFor(async () => (await stale.evaluate(() => window.testEvents.held())).length > 0, 'the snapshot held back');
  const heldBefore = await stale.evaluate(() => window.testEvents.held());
  assert.deepEqual(await titles(stale), ['Gamma', 'Beta', 'Alpha'], 'the stale tab still shows Beta');

  const del = await staleTap(stale, '[data-testid="history-delete-1"]');
  assert.equal(del.status, 200, 'the tap reached the history');
  assert.deepEqual(del.sent.args, { name: 'Result B', created_at: 1700000100 }, 'the tap names the result it shows');
  // Nothing else went, and the server drew the list again for the refused tap.
  assert.deepEqual(files(), ['Result A.cv3', 'Result A.cv3i', 'Result C.cv3', 'Result C.cv3i']);
  await waitFor(async () => (await stale.evaluate(() => window.testEvents.held())).length > heldBefore.length,
    'a snapshot drawn for the refused tap');
  const redrawn = (await stale.evaluate(() => window.testEvents.held())).at(-1);
  assert.ok(redrawn.version > heldBefore.at(-1).version, `version ${redrawn.version} after ${heldBefore.at(-1).version}`);
  assert.deepEqual(heldRows(redrawn), ['Gamma', 'Alpha']);
  await stale.evaluate(() => window.testEvents.release());
  await showsTitles(stale, ['Gamma', 'Alpha'], 'the stale tab\'s list redrawn');
  await screenshot(stale, 'history-stale-delete');

  // Open: the other tab deletes Gamma; the stale tab opens the row it shows.
  await stale.evaluate(() => window.testEvents.hold());
  await other.click('[data-testid="history-delete-0"]');
  await showsTitles(other, ['Alpha'], 'Gamma gone in the other tab');
  await waitFor(async () => (await stale.evaluate(() => window.testEvents.held())).length > 0, 'the snapshot held back');
  const heldBeforeOpen = await stale.evaluate(() => window.testEvents.held());
  assert.deepEqual(await titles(stale), ['Gamma', 'Alpha'], 'the stale tab still shows Gamma');

  const open = await staleTap(stale, '[data-testid="history-row-0"]');
  assert.equal(open.status, 200, 'the tap reached the history');
  assert.deepEqual(open.sent.args, { name: 'Result C', created_at: 1700000200 });
  await waitFor(async () => (await stale.evaluate(() => window.testEvents.held())).length > heldBeforeOpen.length,
    'a snapshot drawn for the refused tap');
  const redrawnOpen = (await stale.evaluate(() => window.testEvents.held())).at(-1);
  assert.ok(!redrawnOpen.detail, 'no result opened');
  assert.deepEqual(heldRows(redrawnOpen), ['Alpha']);
  await stale.evaluate(() => window.testEvents.release());
  await showsTitles(stale, ['Alpha'], 'the stale tab\'s list redrawn');
  for (const page of [stale, other]) {
    assert.equal(await page.locator('[data-screen="viewer"]').count(), 0, 'no viewer in either tab');
  }
  assert.deepEqual(files(), ['Result A.cv3', 'Result A.cv3i']);
  await stale.context().close();
  await other.context().close();
});
