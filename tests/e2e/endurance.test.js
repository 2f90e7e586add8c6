// The battery and thermal runs and the history, against a fake power-supply
// tree the test writes (CORVALANE_TEST_POWER_SUPPLY_ROOT) and a run clock 25
// times faster than real time (CORVALANE_APP_ENDURANCE_SCALE), so a
// 10-second report comes every 0.4 s.
import assert from 'node:assert/strict';
import { existsSync, mkdirSync, mkdtempSync, readFileSync, readdirSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { DESKTOP, PHONE, animationsDone, drawnUpTo, escapeLeavesTheRun, launchBrowser, openPage, screenshot, startServer } from './support.js';

const root = mkdtempSync(join(tmpdir(), 'corvalane-endurance-'));
const dataHome = join(root, 'data');
const configHome = join(root, 'config');
const supplyRoot = join(root, 'supply');
const battery = join(supplyRoot, 'sys', 'class', 'power_supply', 'BAT0');
const batteryFolder = join(dataHome, 'corvalane', 'Battery Benchmarks');
const thermalFolder = join(dataHome, 'corvalane', 'Thermal Benchmarks');
const defaultsFile = join(configHome, 'corvalane', 'defaults.json');
const env = {
  XDG_DATA_HOME: dataHome,
  XDG_CONFIG_HOME: configHome,
  CORVALANE_TEST_POWER_SUPPLY_ROOT: supplyRoot,
  CORVALANE_APP_ENDURANCE_SCALE: '25',
};

let browser;

function setBattery(status, capacity) {
  mkdirSync(battery, { recursive: true });
  writeFileSync(join(battery, 'type'), 'Battery\n');
  writeFileSync(join(battery, 'status'), `${status}\n`);
  writeFileSync(join(battery, 'capacity'), `${capacity}\n`);
}

function files(folder) {
  return existsSync(folder) ? readdirSync(folder).sort() : [];
}

function defaults() {
  return existsSync(defaultsFile) ? JSON.parse(readFileSync(defaultsFile, 'utf8')) : {};
}

async function waitFor(what, condition, timeout = 30000, interval = 100) {
  const end = Date.now() + timeout;
  while (Date.now() < end) {
    if (await condition()) return;
    await new Promise((resolve) => setTimeout(resolve, interval));
  }
  assert.fail(`timed out waiting for ${what}`);
}

const screen = (page, id) => page.locator(`[data-screen="${id}"]`);

// The thermal result page in the viewer's frame, measured through the
// DevTools protocol (the frame is sandboxed: no script runs in it): how far
// the report table's last column reaches past what its card, its scroll box
// and the frame show (positive: hidden), and how wide table and box are.
async function thermalTable(page) {
  await screen(page, 'viewer').locator('[data-testid="result-frame"]').waitFor();
  const session = async () => {
    let frame = null;
    for (const candidate of page.frames()) {
      const element = candidate === page.mainFrame() ? null : await candidate.frameElement().catch(() => null);
      if (element && (await element.getAttribute('data-testid')) === 'result-frame') frame = candidate;
    }
    // A sandboxed frame runs in a process of its own where the browser isolates them.
    if (frame) {
      const cdp = await page.context().newCDPSession(frame).catch(() => null);
      if (cdp) return { cdp, root: (await cdp.send('DOM.getDocument', { depth: 0 })).root.nodeId };
    }
    const cdp = await page.context().newCDPSession(page);
    const walk = (node) => {
      if (node.nodeName === 'IFRAME' && node.contentDocument) return node.contentDocument;
      for (const child of node.children || []) {
        const found = walk(child);
        if (found) return found;
      }
      return null;
    };
    const document = walk((await cdp.send('DOM.getDocument', { depth: -1, pierce: true })).root);
    return { cdp, root: document ? document.nodeId : 0 };
  };
  let cdp;
  let root;
  const boxes = async (selector) => {
    const { nodeIds } = await cdp.send('DOM.querySelectorAll', { nodeId: root, selector });
    const models = [];
    for (const nodeId of nodeIds) models.push((await cdp.send('DOM.getBoxModel', { nodeId })).model);
    return models;
  };
  const measure = async () => {
    // Quads run clockwise from the top left: [2] is the right edge.
    const [html] = await boxes('html');
    const [card] = await boxes('.card:has(table.reports)');
    const [scroll] = await boxes('.card:has(table.reports) .scroll');
    const [table] = await boxes('table.reports');
    const cells = await boxes('table.reports tr > :last-child');
    const { nodeId: header } = await cdp.send('DOM.querySelector', { nodeId: root, selector: 'table.reports thead tr > :last-child' });
    const { outerHTML } = await cdp.send('DOM.getOuterHTML', { nodeId: header });
    const visibleRight = Math.min(card.border[2], scroll.padding[2], html.border[2]);
    return {
      rows: cells.length - 1,
      lastHeader: outerHTML.replace(/<[^>]*>/g, ''),
      tableWidth: table.width,
      boxWidth: scroll.padding[2] - scroll.padding[0],
      cardRight: card.border[2],
      frameWidth: html.border[2],
      overhang: Math.max(...cells.map((cell) => cell.border[2] - visibleRight)),
    };
  };
  // The viewer may draw the page again while it is measured, which retires
  // the node ids of the first session: measure again on a fresh one.
  let measured = null;
  await waitFor('the result page, measured', async () => {
    await cdp?.detach().catch(() => {});
    ({ cdp, root } = await session());
    try {
      if (root === 0 || (await boxes('table.reports')).length === 0) return false;
      measured = await measure();
      return true;
    } catch {
      return false;
    }
  });
  return measured;
}

before(async () => {
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  rmSync(root, { recursive: true, force: true });
});

test('a battery run starts when the full battery is unplugged and stops when it charges', async () => {
  setBattery('Full', 100);
  // A slower clock here (a report every 2 s, the battery polled every
  // 0.2 s), so the screen sees the charger well before the run's next report
  // would.
  const server = await startServer({ ...env, CORVALANE_APP_ENDURANCE_SCALE: '5' });
  try {
    const page = await openPage(browser, server, DESKTOP);
    await page.click('[data-testid="menu-1"]');
    const run = screen(page, 'battery-run');
    await run.locator('[data-testid="advice"]').filter({ hasText: 'Unplug device to start test!' }).waitFor();
    assert.equal(await run.locator('[data-testid="battery-icon"]').getAttribute('src'), '/static/images/batteryIcon100.svg');
    assert.equal(await run.locator('[data-testid="running"]').isVisible(), false);
    await screenshot(page, 'battery-preflight');

    // Unplugged after full: the run starts by itself.
    setBattery('Discharging', 99);
    await run.locator('[data-testid="running"]').waitFor({ state: 'visible' });
    await run.locator('[data-testid="charge-label"]').filter({ hasText: '99%' }).waitFor();
    // The result is saved while it runs, and its place kept for a recovery.
    await waitFor('a saved report', () => files(batteryFolder).length === 2);
    const [data, record] = files(batteryFolder);
    assert.match(record, /^\d+\.cv3i$/);
    assert.equal(data, record.replace(/\.cv3i$/, '.cv3'));
    assert.equal(defaults()['corvalane.battery.path'], `file://${encodeURI(join(batteryFolder, record))}`);
    const reports = () => JSON.parse(readFileSync(join(batteryFolder, data), 'utf8')).results.length;
    await waitFor('two reports', () => reports() >= 2);
    await screenshot(page, 'battery-running');
    // A stray Escape does not end a run that may last hours.
    await escapeLeavesTheRun(page, 'battery-run');
    assert.equal(await run.locator('[data-testid="running"]').isVisible(), true);

    // The charger, right after a report: an alert, and the run ends.
    const seen = reports();
    await waitFor('another report', () => reports() > seen, 10000, 10);
    setBattery('Charging', 99);
    // Only the application's alert layer: the viewer's hidden export box is
    // an alert too, and may already be drawn behind this one.
    const alert = page.locator('#alert-layer .alert').filter({ hasText: 'Battery Charging' });
    await alert.waitFor();
    assert.match(await alert.textContent(), /The test is stopping because the battery is charging/);
    await screenshot(page, 'battery-charging-alert');
    await alert.locator('button', { hasText: 'Okay' }).click();
    await run.waitFor({ state: 'detached' });
    await screen(page, 'viewer').waitFor();
    await screenshot(page, 'battery-result');

    // One pair, rewritten in place; the recovery key is gone.
    assert.deepEqual(files(batteryFolder), [data, record]);
    const saved = JSON.parse(readFileSync(join(batteryFolder, data), 'utf8'));
    assert.equal(saved.type, 4);
    assert.ok(saved.results.length >= 2, 'the reports are in the saved result');
    assert.equal(defaults()['corvalane.battery.path'], undefined);

    // The history lists it.
    await page.click('[data-testid="menu-2"]');
    const history = screen(page, 'history');
    await history.locator('[data-testid="kinds"] button', { hasText: 'Battery' }).click();
    await history.locator('[data-testid="history-row-0"]').waitFor();
    assert.equal(await history.locator('.history-row').count(), 1);
    assert.match(await history.locator('[data-testid="history-row-0"]').textContent(), /Benchmark Result/);
    await screenshot(page, 'history-battery');
    await page.context().close();
  } finally {
    const status = await server.stop();
    assert.equal(status?.code, 0);
  }
});

test('a thermal run from the Thermal button, stopped after two reports', async () => {
  setBattery('Discharging', 57);
  const server = await startServer(env);
  try {
    const page = await openPage(browser, server, DESKTOP);
    await page.click('[data-testid="thermal"]');
    const run = screen(page, 'thermal-run');
    await run.locator('[data-testid="battery-label"]').filter({ hasText: 'Battery level: 57%' }).waitFor();
    await waitFor('a second', async () => (await run.locator('[data-testid="elapsed-label"]').textContent()) >= '00:00:01');
    // An unknown battery reads "Battery level: -".
    rmSync(battery, { recursive: true, force: true });
    await run.locator('[data-testid="battery-label"]').filter({ hasText: 'Battery level: -' }).waitFor();
    await screenshot(page, 'thermal-running');
    // Reports come every 5 s of the run's clock, 0.2 s here once the load
    // has prepared its inputs (which takes a while on a busy machine). The timer shows the run's
    // clock, and that counts while the inputs are prepared: 6 min there are
    // about 14 s here.
    const elapsed = run.locator('[data-testid="elapsed-label"]');
    await waitFor('six minutes of the run', async () => (await elapsed.textContent()) >= '00:06:00');
    await escapeLeavesTheRun(page, 'thermal-run');
    await run.locator('[data-testid="cancel"]').click();
    await screen(page, 'viewer').waitFor();
    // At 1280 px the whole report table shows inside its card, the
    // deviation column too, with nothing to scroll.
    const table = await thermalTable(page);
    await screenshot(page, 'thermal-result');
    assert.ok(table.rows >= 2, JSON.stringify(table));
    assert.equal(table.lastHeader, 'Std. Dev.', JSON.stringify(table));
    assert.ok(table.tableWidth <= table.boxWidth, `the table scrolls: ${JSON.stringify(table)}`);
    assert.ok(table.cardRight <= table.frameWidth, `the card runs past the page: ${JSON.stringify(table)}`);
    assert.ok(table.overhang <= 0.5, `the deviation column is hidden: ${JSON.stringify(table)}`);
    const saved = files(thermalFolder);
    assert.equal(saved.length, 2);
    const result = JSON.parse(readFileSync(join(thermalFolder, saved[0]), 'utf8'));
    assert.equal(result.type, 5);
    assert.ok(result.results.length >= 2, `${result.results.length} reports`);
    await page.context().close();
  } finally {
    assert.equal((await server.stop())?.code, 0);
  }
});

test('a battery run the process did not survive opens at the next start', async () => {
  rmSync(batteryFolder, { recursive: true, force: true });
  setBattery('Discharging', 80);
  const first = await startServer(env);
  let record;
  try {
    const page = await openPage(browser, first, PHONE);
    await page.click('[data-testid="menu-1"]');
    const run = screen(page, 'battery-run');
    await run.locator('[data-testid="advice"]').filter({ hasText: 'Plug device in and charge to 100%' }).waitFor();
    await animationsDone(page);  // the sheet's slide-in
    await screenshot(page, 'battery-preflight-phone');
    await run.locator('[data-testid="start"]').click();
    await run.locator('[data-testid="running"]').waitFor({ state: 'visible' });
    await waitFor('a saved report', () => files(batteryFolder).length === 2 && defaults()['corvalane.battery.path']);
    record = files(batteryFolder)[1];
    await page.context().close();
  } finally {
    await first.kill();
  }
  assert.ok(defaults()['corvalane.battery.path'].endsWith(encodeURI(record)));

  const second = await startServer(env);
  try {
    const page = await openPage(browser, second, DESKTOP);
    await screen(page, 'viewer').waitFor();
    assert.equal(defaults()['corvalane.battery.path'], undefined, 'the key is read and removed');
    await screenshot(page, 'battery-recovered');
    // Once only: a new page of the same start shows the same viewer, a new
    // start shows none.
    await page.context().close();
  } finally {
    assert.equal((await second.stop())?.code, 0);
  }
  const third = await startServer(env);
  try {
    const page = await openPage(browser, third, DESKTOP);
    await drawnUpTo(page, third);
    assert.equal(await screen(page, 'viewer').count(), 0);
    await page.context().close();
  } finally {
    assert.equal((await third.stop())?.code, 0);
  }
});

test('the history lists, opens, renames and deletes results', async () => {
  // A record without its data file: listed, but it opens nothing.
  mkdirSync(batteryFolder, { recursive: true });
  writeFileSync(join(batteryFolder, '1000000000.cv3i'), '{"Title": null, "CreatedAt": 1000000000}');
  const before = files(batteryFolder).filter((name) => name.endsWith('.cv3i'));
  assert.ok(before.length >= 2);
  const server = await startServer(env);
  try {
    const page = await openPage(browser, server, DESKTOP);
    await page.click('[data-testid="menu-2"]');
    const history = screen(page, 'history');
    await history.locator('[data-testid="no-documents"]').filter({ hasText: 'No results yet' }).waitFor();
    assert.deepEqual(await history.locator('[data-testid="kinds"] button').allTextContents(),
      ['Processor', 'Battery'], 'thermal results are never listed');
    await history.locator('[data-testid="kinds"] button', { hasText: 'Battery' }).click();
    await waitFor('the battery rows', async () => (await history.locator('.history-row').count()) === before.length);

    // Newest first: the unreadable one is last, opens nothing and says why.
    const last = history.locator(`[data-testid="history-row-${before.length - 1}"]`);
    assert.match(await last.textContent(), /Benchmark Result/);
    const answered = page.waitForResponse((response) => response.url().endsWith('/action'));
    await last.click();
    await answered;
    const unreadable = page.locator('#alert-layer .alert').filter({ hasText: 'This result cannot be read' });
    await unreadable.waitFor();
    assert.match(await unreadable.locator('p').textContent(), /1000000000\.cv3\b/);
    await unreadable.locator('button').click();
    await unreadable.waitFor({ state: 'detached' });
    assert.equal(await screen(page, 'viewer').count(), 0, 'no empty viewer');

    // Open, rename in the viewer: the row follows.
    await history.locator('[data-testid="history-row-0"]').click();
    const viewer = screen(page, 'viewer');
    await viewer.waitFor();
    await viewer.locator('[data-testid="document-title"]').fill('Evening battery');
    await viewer.locator('[data-testid="document-title"]').press('Enter');
    await history.locator('[data-testid="history-row-0"]').filter({ hasText: 'Evening battery' }).waitFor();
    assert.equal(await history.locator('[data-testid="history-row-0"]').getAttribute('class'), 'cell button history-cell selected');
    const renamed = JSON.parse(readFileSync(join(batteryFolder, before.at(-1)), 'utf8'));
    assert.equal(renamed.Title, 'Evening battery');
    await screenshot(page, 'history-renamed');

    // Delete the shown result: both files go, and so does the viewer.
    const name = before.at(-1);
    await history.locator('[data-testid="history-delete-0"]').click();
    await history.locator('[data-testid="delete-names"]').filter({ hasText: 'Evening battery' }).waitFor();
    await history.locator('[data-testid="delete-confirm"]').click();
    await viewer.waitFor({ state: 'detached' });
    await waitFor('the row to go', async () => (await history.locator('.history-row').count()) === before.length - 1);
    assert.equal(existsSync(join(batteryFolder, name)), false);
    assert.equal(existsSync(join(batteryFolder, name.replace(/\.cv3i$/, '.cv3'))), false);
    await screenshot(page, 'history-deleted');
    await page.context().close();
  } finally {
    assert.equal((await server.stop())?.code, 0);
  }
});
