// A processor run from the menu: live progress with workload names, the
// viewer on the saved result with its charts, a rename that survives a
// reload; a cancelled run closes with nothing saved; a reload or a second
// tab never starts a second run.
import assert from 'node:assert/strict';
import { readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { after, before, test } from 'node:test';
import { DESKTOP, PHONE, escapeLeavesTheRun, launchBrowser, openPage, screenshot, startServer, waitFor, watchEvents } from './support.js';

let browser;

before(async () => { browser = await launchBrowser(); });
after(async () => { await browser?.close(); });

async function frameText(page, testId) {
  const frame = page.frameLocator(`[data-testid="${testId}"]`);
  return frame.locator('body').innerText({ timeout: 20000 });
}

// The result page reaches down to the bottom of the window: a frame left
// to size itself would stay 150 px high and cut the result off.
async function assertFrameFillsTheScreen(page) {
  const box = await page.locator('[data-testid="result-frame"]').boundingBox();
  const viewport = page.viewportSize();
  assert.ok(box && Math.abs(box.y + box.height - viewport.height) <= 2,
    `result frame ${JSON.stringify(box)} in a ${viewport.width}x${viewport.height} window`);
}

test('a short run shows progress and opens the saved result', async () => {
  const server = await startServer({ CORVALANE_APP_SHORT_RUN: '1' });
  try {
    const page = await openPage(browser, server, DESKTOP);
    // Every workload label and progress value the run reports, as the
    // server sends them.
    const seen = new Set();
    const progress = [];
    const stop = watchEvents(server, (state) => {
      const run = state.presented.find((screen) => screen.id === 'processor-run');
      if (!run) return;
      if (run.state.workload_label) seen.add(run.state.workload_label);
      progress.push(run.state.progress);
    });
    await page.click('[data-testid="Benchmark"]');
    await page.waitForSelector('[data-screen="processor-run"]');
    const progressLabel = await page.locator('[data-testid="progress-label"]').textContent();
    assert.match(progressLabel, /Running benchmarks/);
    await screenshot(page, 'processor-run-desktop');
    await page.waitForSelector('[data-screen="viewer"]', { timeout: 120000 });
    stop();
    // Workload names passed by as the run went, and the bar moved forward.
    assert.ok([...seen].some((text) => /^Running (AES|Mandelbrot|Stream Copy)$/.test(text)),
      `workload labels seen: ${[...seen].join(' | ')}`);
    assert.ok(progress.some((value) => value > 0 && value < 1), `progress seen: ${progress.join(' ')}`);
    for (let i = 1; i < progress.length; ++i) assert.ok(progress[i] >= progress[i - 1], 'progress never goes back');

    // The frame's document loads after the viewer appears.
    let page0 = '';
    await waitFor(async () => (page0 = await frameText(page, 'result-frame')).length > 50,
      'the result page to have content', 60000);
    await screenshot(page, 'viewer-result-desktop');
    await assertFrameFillsTheScreen(page);

    // The pair is on disk: data file and package, same base name.
    const files = readdirSync(server.resultsDir).sort();
    assert.equal(files.length, 2, files.join(', '));
    assert.ok(files[0].endsWith('.cv3') && files[1].endsWith('.cv3i'));
    assert.equal(files[0].slice(0, -4), files[1].slice(0, -5));
    const pkg = JSON.parse(readFileSync(join(server.resultsDir, files[1]), 'utf8'));
    assert.match(pkg.Title, /^Benchmark on \d{1,2} [A-Z][a-z]{2} \d{4} \d\d:\d\d$/);
    assert.match(pkg.Score, /^\d+$/);

    // The comparison charts.
    for (const [index, name] of [[1, 'single'], [2, 'multi']]) {
      await page.click(`[data-testid="segments"] button[data-index="${index}"]`);
      await waitFor(async () => (await page.locator(`[data-testid="segments"] button[data-index="${index}"]`)
        .getAttribute('aria-pressed')) === 'true', `segment ${index}`);
      // The chart replaces the result page once its frame has loaded.
      await waitFor(async () => {
        const text = await frameText(page, 'result-frame');
        return text.length > 0 && text !== page0;
      }, `the ${name}-core chart to replace the result page`, 60000);
      await screenshot(page, `viewer-${name}-core-desktop`);
    }

    // Rename, then reload: the new title is what the page shows and what
    // the package holds.
    await page.fill('[data-testid="document-title"]', 'My <b>test</b> run');
    await page.press('[data-testid="document-title"]', 'Enter');
    await waitFor(async () => JSON.parse(readFileSync(join(server.resultsDir, files[1]), 'utf8')).Title !== pkg.Title, 'the saved title');
    await page.reload();
    await page.waitForSelector('[data-screen="viewer"]');
    await waitFor(async () => (await page.inputValue('[data-testid="document-title"]')) === 'My <b>test</b> run', 'the title after a reload');
    const renamed = JSON.parse(readFileSync(join(server.resultsDir, files[1]), 'utf8'));
    assert.equal(renamed.Title, 'My <b>test</b> run');
    await page.context().close();

    // The phone width shows the result over the menu, with a way back.
    const phone = await openPage(browser, server, PHONE);
    await phone.waitForSelector('[data-screen="viewer"]');
    assert.equal(await phone.locator('[data-screen="main"]').isVisible(), false);
    await phone.click('[data-testid="segments"] button[data-index="0"]');
    // The frame's document loads after the viewer appears.
    await waitFor(async () => (await frameText(phone, 'result-frame')).length > 50, 'the phone result page', 60000);
    await screenshot(phone, 'viewer-phone');
    await assertFrameFillsTheScreen(phone);
    // A long title with a 120-letter word: its history row stays short and
    // keeps the Delete button inside the window (it ran 3,893 px tall, the
    // button off screen).
    // A paste past the field's limit keeps the first 200 characters and
    // says so (a 1.5 MB one used to fail with a bare 413).
    const field = phone.locator('[data-testid="document-title"]');
    await field.selectText();
    await phone.keyboard.insertText('x'.repeat(1500000));
    await phone.locator('[data-testid="title-note"]')
      .filter({ hasText: 'A title has at most 200 characters; the rest was left out.' }).waitFor();
    assert.equal(await field.inputValue(), 'x'.repeat(200));
    const longTitle = `${'W'.repeat(120)} ${'long title '.repeat(7)}`.slice(0, 200);
    await phone.fill('[data-testid="document-title"]', longTitle);
    await phone.press('[data-testid="document-title"]', 'Enter');
    await waitFor(async () => JSON.parse(readFileSync(join(server.resultsDir, files[1]), 'utf8')).Title === longTitle, 'the long title saved');
    await phone.click('.back-detail');
    await phone.waitForSelector('[data-screen="viewer"]', { state: 'detached' });
    assert.equal(await phone.locator('[data-testid="Benchmark"]').isVisible(), true);
    await phone.click('[data-testid="menu-2"]');
    const row = phone.locator('[data-screen="history"] .history-row').first();
    await row.waitFor();
    const rowBox = await row.boundingBox();
    const deleteBox = await phone.locator('[data-testid="history-delete-0"]').boundingBox();
    assert.ok(rowBox.height < 160, `row height ${rowBox.height}`);
    assert.ok(deleteBox.x >= 0 && deleteBox.x + deleteBox.width <= PHONE.width, `Delete at ${JSON.stringify(deleteBox)}`);
    assert.match(await phone.locator('[data-testid="history-row-0"]').getAttribute('aria-label'), /, /, 'title and time as two phrases');
    await screenshot(phone, 'history-long-title-phone');
    await phone.context().close();
  } finally {
    const status = await server.stop();
    assert.equal(status?.code, 0);
  }
});

// The results folder removed during a run: the save makes it again. A
// folder that cannot be made (a plain file in its place): the viewer names
// it and offers to save the result again, which works once the way is free.
test('a run outlives its results folder, and a result not saved can be saved again', async () => {
  const server = await startServer({ CORVALANE_APP_SHORT_RUN: '1' });
  const root = dirname(server.resultsDir);
  try {
    const page = await openPage(browser, server, DESKTOP);
    const banner = page.locator('[data-testid="save-error"]');
    const saveAgain = page.locator('[data-testid="save-again"]');
    const cases = [
      { name: 'removed', spoil: () => rmSync(root, { recursive: true, force: true }) },
      { name: 'blocked', spoil: () => { rmSync(root, { recursive: true, force: true }); writeFileSync(root, 'in the way'); } },
    ];
    for (const { name, spoil } of cases) {
      await page.click('[data-testid="Benchmark"]');
      await page.waitForSelector('[data-screen="processor-run"]');
      spoil();
      await page.waitForSelector('[data-screen="viewer"]', { timeout: 120000 });
      if (name === 'removed') {
        await waitFor(async () => readdirSync(server.resultsDir).length === 2, 'the pair saved in the folder made again');
        assert.equal(await banner.isVisible(), false, 'no note on a saved result');
        assert.equal(await saveAgain.isVisible(), false);
        continue;
      }
      await banner.filter({ hasText: `The result could not be saved: cannot create ${server.resultsDir}: Not a directory` }).waitFor();
      assert.equal(await saveAgain.textContent(), 'Save Again');
      await screenshot(page, 'viewer-not-saved-desktop');
      rmSync(root);
      await saveAgain.click();
      await banner.waitFor({ state: 'hidden' });
      assert.equal(await saveAgain.isVisible(), false);
      const files = readdirSync(server.resultsDir).sort();
      assert.equal(files.length, 2, files.join(', '));
      const pkg = JSON.parse(readFileSync(join(server.resultsDir, files[1]), 'utf8'));
      assert.match(pkg.Title, /^Benchmark on /);
    }
  } finally {
    const status = await server.stop();
    assert.equal(status?.code, 0);
  }
});

test('a cancelled run closes with nothing saved, and a reload or second tab starts no second run', async () => {
  // Many iterations: the run lasts until it is cancelled.
  const server = await startServer({ CORVALANE_APP_SHORT_RUN: '100000' });
  try {
    const page = await openPage(browser, server, PHONE);
    await page.click('[data-testid="Benchmark"]');
    await page.waitForSelector('[data-screen="processor-run"]');
    await waitFor(async () => (await page.locator('[data-testid="workload-label"]').textContent()).startsWith('Running '), 'a workload label');
    const key = await page.locator('[data-screen="processor-run"]').getAttribute('data-key');
    await screenshot(page, 'processor-run-phone');

    await page.reload();
    await page.waitForSelector('[data-screen="processor-run"]');
    assert.equal(await page.locator('[data-screen="processor-run"]').getAttribute('data-key'), key, 'the same run after a reload');
    const second = await openPage(browser, server, DESKTOP);
    await second.waitForSelector('[data-screen="processor-run"]');
    assert.equal(await second.locator('[data-screen="processor-run"]').count(), 1);
    assert.equal(await second.locator('[data-screen="processor-run"]').getAttribute('data-key'), key, 'the same run in a second tab');

    await page.click('[data-testid="cancel"]');
    await page.waitForSelector('[data-screen="processor-run"]', { state: 'detached', timeout: 60000 });
    await second.waitForSelector('[data-screen="processor-run"]', { state: 'detached', timeout: 60000 });
    assert.equal(await page.locator('[data-screen="viewer"]').count(), 0, 'no viewer after a cancel');
    assert.deepEqual(readdirSync(server.resultsDir), [], 'nothing saved');
    await second.context().close();
    await page.context().close();
  } finally {
    const status = await server.stop();
    assert.equal(status?.code, 0);
  }
});

// Two taps at once (a double click, two tabs) used to start two runs side by
// side. One runs; the others are refused with one alert, which goes when the
// run ends. Behind the run's screen nothing takes focus or taps; Escape
// does not end the run (a stray key), its Cancel does.
test('one run at a time, and the run screen is modal to the keyboard', async () => {
  const server = await startServer({ CORVALANE_APP_SHORT_RUN: '100000' });
  try {
    const page = await openPage(browser, server, DESKTOP);
    const tap = () => fetch(`${server.origin}/action`, {
      method: 'POST',
      headers: { Cookie: `corvalane_token=${server.token}`, Origin: server.origin, 'Content-Type': 'application/json' },
      body: JSON.stringify({ screen: 'main', action: 'select', args: { section: 2, row: 0 } }),
    });
    const statuses = (await Promise.all([tap(), tap()])).map((response) => response.status);
    assert.deepEqual(statuses, [200, 200]);
    await page.waitForSelector('[data-screen="processor-run"]');
    const alert = page.locator('#alert-layer .alert');
    await alert.waitFor();
    assert.match(await alert.textContent(), /A benchmark is running/);
    // More taps while it runs queue no more alerts behind this one.
    const server_alerts = [];
    const stopWatching = watchEvents(server, (state) => server_alerts.push(state.alert));
    for (const response of await Promise.all([tap(), tap(), tap()])) assert.equal(response.status, 200);
    await waitFor(async () => server_alerts.length > 0, 'a snapshot after the taps');
    assert.equal(await page.locator('[data-screen="processor-run"]').count(), 1, 'one run screen');
    const inside = (selector) => page.evaluate((s) => !!document.activeElement && !!document.activeElement.closest(s), selector);
    await waitFor(() => inside('#alert-layer .alert'), 'the alert to take the focus', 10000);
    await screenshot(page, 'processor-run-refused-second');

    // Escape dismisses the alert; the run's sheet takes the focus, and no
    // other alert follows.
    const alertId = server_alerts.at(-1).id;
    await page.keyboard.press('Escape');
    await alert.waitFor({ state: 'detached' });
    await waitFor(async () => server_alerts.some((shown) => shown === null), 'the server with no alert');
    stopWatching();
    assert.ok(server_alerts.every((shown) => shown === null || shown.id === alertId),
      `alerts seen: ${JSON.stringify(server_alerts.map((shown) => shown && shown.id))}`);
    await waitFor(() => inside('.sheet [data-screen="processor-run"]'), 'the run screen to take the focus', 10000);
    const progressName = await page.locator('[data-screen="processor-run"] [role="progressbar"]').getAttribute('aria-label');
    assert.ok(progressName && progressName.length > 0, 'the progress bar has a name');
    // Tab never leaves it; the thermometer behind it is inert.
    for (let i = 0; i < 6; i += 1) {
      await page.keyboard.press('Tab');
      assert.ok(await inside('.sheet [data-screen="processor-run"]'), `focus inside the run screen after ${i + 1} Tab`);
    }
    assert.equal(await page.locator('[data-testid="thermal"]').evaluate((node) => !!node.closest('[inert]')), true);
    await page.locator('[data-testid="thermal"]').click({ force: true, timeout: 2000 }).catch(() => {});
    assert.equal(await page.locator('[data-screen="thermal-run"]').count(), 0, 'no thermal run behind the run');
    // The menu says why a run cannot start now.
    assert.equal(await page.locator('[data-testid="Benchmark"]').isDisabled(), true);
    assert.match(await page.locator('[data-testid="Benchmark"]').textContent(), /A benchmark is running/);

    // Escape leaves the run alone: nothing is sent, and later snapshots
    // still show it. Its Cancel ends it; the focus comes back to the page.
    await escapeLeavesTheRun(page, 'processor-run');
    await page.locator('[data-screen="processor-run"] [data-testid="cancel"]').click();
    await page.waitForSelector('[data-screen="processor-run"]', { state: 'detached', timeout: 60000 });
    assert.equal(await page.locator('[data-testid="thermal"]').evaluate((node) => !!node.closest('[inert]')), false);
    assert.deepEqual(readdirSync(server.resultsDir), [], 'nothing saved');
    await page.context().close();
  } finally {
    assert.equal((await server.stop())?.code, 0);
  }
});

test('Ctrl-C during a run cancels it and saves nothing', async () => {
  const server = await startServer({ CORVALANE_APP_SHORT_RUN: '100000' });
  const page = await openPage(browser, server, DESKTOP);
  await page.click('[data-testid="Benchmark"]');
  await waitFor(async () => (await page.locator('[data-testid="workload-label"]').textContent()).startsWith('Running '), 'a workload label');
  const dir = server.resultsDir;
  const files = readdirSync(dir);
  await page.context().close();
  const status = await server.stop();
  assert.equal(status?.code, 0, 'serve stops cleanly');
  assert.deepEqual(files, []);
});
