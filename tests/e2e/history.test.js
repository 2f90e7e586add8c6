// The history in two tabs: a tab whose list was drawn before the other
// tab's delete taps a row that is gone. The server acts on no other result,
// and the tab draws the list as it now is.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, readdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { DESKTOP, PHONE, launchBrowser, openPage, screenshot, startServer, waitFor } from './support.js';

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
  await other.click('[data-testid="delete-confirm"]');
  await showsTitles(other, ['Gamma', 'Alpha'], 'Beta gone in the other tab');
  assert.deepEqual(files(), ['Result A.cv3', 'Result A.cv3i', 'Result C.cv3', 'Result C.cv3i']);
  await waitFor(async () => (await stale.evaluate(() => window.testEvents.held())).length > 0, 'the snapshot held back');
  const heldBefore = await stale.evaluate(() => window.testEvents.held());
  assert.deepEqual(await titles(stale), ['Gamma', 'Beta', 'Alpha'], 'the stale tab still shows Beta');

  await stale.click('[data-testid="history-delete-1"]');
  const del = await staleTap(stale, '[data-testid="delete-confirm"]');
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
  await other.click('[data-testid="delete-confirm"]');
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

// Delete asks first, naming the result, and the question holds the result
// it named: a result saved meanwhile by another tab's run moves no row
// under it and is not what goes. Two tabs confirming a delete of one result
// remove that one only.
test('delete asks first and removes only the result it named', async () => {
  const own = await startServer({ TZ: 'UTC', CORVALANE_APP_SHORT_RUN: '1' });
  // Names of digits: a processor result, named by its model, lists above
  // them once the list is read again.
  const named = [['1 Alpha', 'Alpha', 1700000000], ['2 Beta', 'Beta', 1700000100], ['3 Gamma', 'Gamma', 1700000200]];
  mkdirSync(own.resultsDir, { recursive: true });
  for (const [name, title, createdAt] of named) {
    copyFileSync(join(sourceDir, 'tests/corvalane/document/data/benchmark.cv3'), join(own.resultsDir, `${name}.cv3`));
    writeFileSync(join(own.resultsDir, `${name}.cv3i`), JSON.stringify({ Title: title, CreatedAt: createdAt, Score: '1234' }));
  }
  const ownFiles = () => readdirSync(own.resultsDir).sort();
  const fixtures = ownFiles();
  try {
    const wide = await openPage(browser, own, DESKTOP);
    const narrow = await openPage(browser, own, PHONE);
    await wide.click('[data-testid="menu-2"]');
    await showsTitles(wide, ['Gamma', 'Beta', 'Alpha'], 'the wide tab\'s list');
    await showsTitles(narrow, ['Gamma', 'Beta', 'Alpha'], 'the narrow tab\'s list');

    // Cancel asks nothing more and deletes nothing.
    await narrow.click('[data-testid="history-delete-0"]');
    const narrowQuestion = narrow.locator('[data-testid="delete-confirmation"]');
    await narrowQuestion.waitFor();
    assert.equal(await narrowQuestion.locator('[data-testid="delete-names"]').textContent(), 'Gamma, 14 Nov 2023 22:16');
    await screenshot(narrow, 'history-delete-question-phone');
    await narrow.click('[data-testid="delete-cancel"]');
    await narrowQuestion.waitFor({ state: 'hidden' });
    assert.deepEqual(ownFiles(), fixtures);

    // The wide tab asks about Beta, and nothing goes while it asks.
    await wide.click('[data-testid="history-delete-1"]');
    const question = wide.locator('[data-testid="delete-confirmation"]');
    await question.waitFor();
    assert.match(await question.locator('h2').textContent(), /^Delete this result\?$/);
    assert.equal(await question.locator('[data-testid="delete-names"]').textContent(), 'Beta, 14 Nov 2023 22:15');
    await screenshot(wide, 'history-delete-question');
    assert.deepEqual(ownFiles(), fixtures);

    // Meanwhile another tab's run saves a result.
    const run = await fetch(`${own.origin}/action`, {
      method: 'POST',
      headers: { Cookie: `corvalane_token=${own.token}`, Origin: own.origin, 'Content-Type': 'application/json' },
      body: JSON.stringify({ screen: 'main', action: 'select', args: { section: 2, row: 0 } }),
    });
    assert.equal(run.status, 200);
    await waitFor(async () => ownFiles().length === fixtures.length + 2, 'the run\'s result saved', 120000);
    await wide.locator('[data-screen="viewer"]').waitFor({ timeout: 60000 });
    // The list did not move under the question, and the question still
    // names Beta.
    await showsTitles(wide, ['Gamma', 'Beta', 'Alpha'], 'the same rows after the run');
    assert.equal(await question.locator('[data-testid="delete-names"]').textContent(), 'Beta, 14 Nov 2023 22:15');
    const saved = ownFiles().filter((file) => !fixtures.includes(file));

    // Both tabs ask about Beta; both confirm; Beta alone goes.
    // On a phone the new result covers the list: back to it.
    await narrow.locator('[data-screen="viewer"] .back-detail').click();
    await showsTitles(narrow, ['Gamma', 'Beta', 'Alpha'], 'the narrow tab back on the list');
    await narrow.click('[data-testid="history-delete-1"]');
    await narrowQuestion.waitFor();
    await Promise.all([
      wide.click('[data-testid="delete-confirm"]'),
      narrow.click('[data-testid="delete-confirm"]'),
    ]);
    await showsTitles(wide, ['Gamma', 'Alpha'], 'Beta gone in the wide tab');
    await showsTitles(narrow, ['Gamma', 'Alpha'], 'Beta gone in the narrow tab');
    assert.deepEqual(ownFiles(), [...fixtures.filter((file) => !file.startsWith('2 Beta')), ...saved].sort());
    await wide.context().close();
    await narrow.context().close();
  } finally {
    assert.equal((await own.stop())?.code, 0);
  }
});

// Damaged results used to stay for good: a tap did nothing and Delete
// refused them. A tap now says why the result cannot be read, Delete
// removes its files, and a time that is no date reads "unknown time".
test('damaged and undated results say why and can be deleted', async () => {
  const own = await startServer({ TZ: 'UTC' });
  mkdirSync(own.resultsDir, { recursive: true });
  const data = join(sourceDir, 'tests/corvalane/document/data/benchmark.cv3');
  writeFileSync(join(own.resultsDir, 'A not json.cv3i'), 'not json');
  copyFileSync(data, join(own.resultsDir, 'A not json.cv3'));
  mkdirSync(join(own.resultsDir, 'B folder.cv3i'));
  writeFileSync(join(own.resultsDir, 'C no data.cv3i'), JSON.stringify({ Title: 'No data', CreatedAt: 1700000000 }));
  writeFileSync(join(own.resultsDir, 'D far future.cv3i'), JSON.stringify({ Title: 'Far future', CreatedAt: 1e15, Score: '1' }));
  copyFileSync(data, join(own.resultsDir, 'D far future.cv3'));
  const ownFiles = () => readdirSync(own.resultsDir).sort();
  try {
    const page = await openPage(browser, own, PHONE);
    await page.click('[data-testid="menu-2"]');
    const history = page.locator('[data-screen="history"]');
    await showsTitles(page, ['Far future', 'Benchmark Result', 'Benchmark Result', 'Benchmark Result'], 'the list');
    assert.deepEqual(await history.locator('.history-time').allTextContents(), ['unknown time', '', '', '']);
    assert.equal(await history.locator('.history-cell.unreadable').count(), 3);
    await screenshot(page, 'history-damaged');

    // A tap on a damaged row says why.
    const alert = page.locator('#alert-layer .alert');
    for (const [row, reason] of [[1, /C no data\.cv3\b/], [2, /B folder\.cv3i/], [3, /A not json\.cv3i is not a result record/]]) {
      await history.locator(`[data-testid="history-row-${row}"]`).click();
      await alert.filter({ hasText: 'This result cannot be read' }).waitFor();
      assert.match(await alert.locator('p').textContent(), reason);
      await alert.locator('button').click();
      await alert.waitFor({ state: 'detached' });
    }
    // The undated result opens.
    await history.locator('[data-testid="history-row-0"]').click();
    await page.locator('[data-screen="viewer"]').waitFor();
    await page.locator('[data-screen="viewer"] .back-detail').click();

    // Each goes with its files when deleted by name.
    for (const title of ['Far future', 'Benchmark Result', 'Benchmark Result', 'Benchmark Result']) {
      const count = await history.locator('.history-row').count();
      await history.locator('[data-testid="history-delete-0"]').click();
      await history.locator('[data-testid="delete-names"]').filter({ hasText: title }).waitFor();
      await history.locator('[data-testid="delete-confirm"]').click();
      await waitFor(async () => (await history.locator('.history-row').count()) === count - 1, `${title} deleted`);
    }
    assert.deepEqual(ownFiles(), []);
    await page.context().close();
  } finally {
    assert.equal((await own.stop())?.code, 0);
  }
});
