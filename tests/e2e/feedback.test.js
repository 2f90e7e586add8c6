// What the user is told and where the focus goes, at a phone's and a
// desktop's width: an upload that reaches nothing, a tap the server refuses,
// titles counted as the server counts them and kept apart from the text
// around them, the viewer's page choice on a phone, the focus after a run,
// and the dimmed battery run's first tap or key.
import assert from 'node:assert/strict';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:net';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { DESKTOP, PHONE, launchBrowser, openPage, screenshot, startServer, waitFor } from './support.js';

const sourceDir = process.env.CORVALANE_SOURCE_DIR || join(import.meta.dirname, '..', '..');
const work = mkdtempSync(join(tmpdir(), 'corvalane-feedback-'));
const WIDTHS = [['phone', PHONE], ['desktop', DESKTOP]];

let browser;
let closedPort;
let served = 0;

// A loopback port where nothing listens: taken, then let go.
async function freePort() {
  const probe = createServer();
  await new Promise((resolve) => probe.listen(0, '127.0.0.1', resolve));
  const { port } = probe.address();
  await new Promise((resolve) => probe.close(resolve));
  return port;
}

const screen = (page, id) => page.locator(`[data-screen="${id}"]`);

// A server of its own with one saved processor result, and a page on it
// showing that result; the result's record file is `record`.
async function withResult(viewport, body) {
  const dataHome = join(work, `data-${++served}`);
  const folder = join(dataHome, 'corvalane', 'Processor Benchmarks');
  mkdirSync(folder, { recursive: true });
  copyFileSync(join(sourceDir, 'tests/corvalane/document/data/benchmark.cv3'), join(folder, 'Feedback.cv3'));
  const record = join(folder, 'Feedback.cv3i');
  writeFileSync(record, JSON.stringify({ Title: 'Feedback', CreatedAt: 1700000000, Score: '1234' }));
  const server = await startServer({ XDG_DATA_HOME: dataHome, CORVALANE_BROWSER_URL: `http://127.0.0.1:${closedPort}` });
  try {
    const page = await openPage(browser, server, viewport);
    await page.click('[data-testid="menu-2"]');
    await screen(page, 'history').locator('[data-testid="history-row-0"]').click();
    await screen(page, 'viewer').locator('[data-testid="document-title"]').waitFor();
    await body(page, () => JSON.parse(readFileSync(record, 'utf8')).Title);
    await page.context().close();
  } finally {
    const status = await server.stop();
    assert.equal(status?.code, 0);
  }
}

async function setTitle(page, text) {
  const field = screen(page, 'viewer').locator('[data-testid="document-title"]');
  await field.fill(text);
  await field.press('Enter');
}

// The history beside (or, on a phone, under) the viewer.
async function showHistory(page, viewport) {
  if (viewport === PHONE) await page.click('.back-detail');
  return screen(page, 'history');
}

before(async () => {
  closedPort = await freePort();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  rmSync(work, { recursive: true, force: true });
});

for (const [name, viewport] of WIDTHS) {
  test(`an upload that reaches nothing says where, and stays readable until dismissed (${name})`, async () => {
    await withResult(viewport, async (page) => {
      const viewer = screen(page, 'viewer');
      await viewer.locator('[data-testid="export"]').click();
      await viewer.locator('button[data-action="export-website"]').click();
      const words = `Could not reach the result browser at http://127.0.0.1:${closedPort}: `;
      const hud = page.locator('[data-testid="hud"]');
      await hud.filter({ hasText: words }).waitFor();
      // The overlay keeps its brief outcome; the viewer keeps the failure.
      await waitFor(async () => !(await hud.isVisible()), 'the overlay to hide');
      const note = viewer.locator('[data-testid="export-failure"]');
      assert.equal(await note.isVisible(), true);
      const text = await note.locator('.export-failure-text').textContent();
      assert.ok(text.startsWith(words) && text.length > words.length + 10, text);
      await screenshot(page, `upload-unreachable-${name}`);
      const box = await note.boundingBox();
      assert.ok(box.x >= 0 && box.x + box.width <= viewport.width, `note at ${JSON.stringify(box)}`);
      await note.locator('[data-testid="export-failure-dismiss"]').click();
      await note.waitFor({ state: 'hidden' });
    });
  });

  test(`a tap the server refuses says so (${name})`, async () => {
    await withResult(viewport, async (page, savedTitle) => {
      const refusal = page.locator('[data-testid="refusal"]');
      // A real refusal: a title of 1.5 MB is past what the server takes.
      await page.evaluate(async () => {
        const app = await import('/static/app.js');
        await app.act('viewer', 'end-editing', { text: 'x'.repeat(1500000) });
      });
      await refusal.filter({ hasText: 'too large' }).waitFor();
      await screenshot(page, `refusal-413-${name}`);
      assert.equal(savedTitle(), 'Feedback');
      await refusal.locator('button').click();
      await refusal.waitFor({ state: 'hidden' });

      // Every other refusal, and a tap that never arrives.
      const cases = [
        [403, 'refused this request'], [404, 'no longer on screen'], [409, 'HTTP status 409'],
        [503, 'stopping'], [0, 'could not be reached'],
      ];
      const segment = screen(page, 'viewer').locator('[data-testid="segments"] button[data-index="1"]');
      for (const [status, words] of cases) {
        await page.route('**/action', (route) => (status === 0 ? route.abort()
          : route.fulfill({ status, contentType: 'application/json', body: '{"error":"no"}' })), { times: 1 });
        await segment.click();
        await refusal.filter({ hasText: words }).waitFor();
        assert.equal(await refusal.getAttribute('role'), 'alert');
        // A tap that goes through takes the message away.
        await segment.click();
        await refusal.waitFor({ state: 'hidden' });
      }
    });
  });

  test(`a title counts characters as the server does, and blanks are kept (${name})`, async () => {
    await withResult(viewport, async (page, savedTitle) => {
      const viewer = screen(page, 'viewer');
      const field = viewer.locator('[data-testid="document-title"]');
      const note = viewer.locator('[data-testid="title-note"]');
      // 150 emoji are 300 UTF-16 units but 150 characters: all kept.
      const emoji = '\u{1F600}'.repeat(150);
      await setTitle(page, emoji);
      await waitFor(async () => savedTitle() === emoji, 'the emoji title saved');
      assert.equal(await note.isVisible(), false);
      // Past 200 characters the field keeps 200 and says so.
      await field.fill('\u{1F680}'.repeat(250));
      await note.filter({ hasText: 'at most 200 characters' }).waitFor();
      assert.equal(Array.from(await field.inputValue()).length, 200);
      await field.press('Enter');
      await waitFor(async () => savedTitle() === '\u{1F680}'.repeat(200), 'the cut title saved');

      // Blanks only: stored as typed, listed as a result without a title.
      await setTitle(page, '   ');
      await waitFor(async () => savedTitle() === '   ', 'the blank title saved');
      const history = await showHistory(page, viewport);
      await history.locator('[data-testid="history-row-0"] .title').filter({ hasText: 'Benchmark Result' }).waitFor();
    });
  });

  test(`a right-to-left override in a title stays inside the title (${name})`, async () => {
    await withResult(viewport, async (page, savedTitle) => {
      await setTitle(page, '\u202Eabc');
      await waitFor(async () => savedTitle() === '\u202Eabc', 'the title saved');
      const history = await showHistory(page, viewport);
      const row = history.locator('[data-testid="history-row-0"]');
      await row.locator('.title').filter({ hasText: 'abc' }).waitFor();
      // The row's name (title, then time), laid out as a line of text: the
      // time after the title still reads left to right.
      const label = await row.getAttribute('aria-label');
      const inOrder = await page.evaluate((text) => {
        const line = document.createElement('div');
        line.style.cssText = 'position:fixed;left:0;top:0;white-space:nowrap;font:16px sans-serif';
        line.textContent = text;
        document.body.append(line);
        const node = line.firstChild;
        const x = (i) => {
          const range = document.createRange();
          range.setStart(node, i);
          range.setEnd(node, i + 1);
          return range.getBoundingClientRect().left;
        };
        // The last four characters: the time's "2:13".
        const at = text.length - 4;
        const ordered = x(at) < x(at + 1) && x(at + 1) < x(at + 2);
        line.remove();
        return ordered;
      }, label);
      assert.ok(inOrder, `"${label}" reads backwards after the title`);
      await screenshot(page, `history-override-${name}`);
    });
  });

  test(`every label of the page choice fits on one line (${name})`, async () => {
    await withResult(viewport, async (page) => {
      const buttons = screen(page, 'viewer').locator('[data-testid="segments"] button');
      await buttons.first().waitFor();
      assert.equal(await buttons.count(), 3);
      for (const button of await buttons.all()) {
        const fit = await button.evaluate((node) => {
          const range = document.createRange();
          range.selectNodeContents(node);
          const box = node.getBoundingClientRect();
          return { lines: new Set(Array.from(range.getClientRects()).map((r) => Math.round(r.top))).size,
            scroll: node.scrollWidth, client: node.clientWidth, left: box.left, right: box.right, text: node.textContent };
        });
        assert.equal(fit.lines, 1, `"${fit.text}" wraps`);
        assert.ok(fit.scroll <= fit.client, `"${fit.text}" is clipped: ${fit.scroll} > ${fit.client}`);
        assert.ok(fit.left >= 0 && fit.right <= viewport.width, `"${fit.text}" is outside the window`);
      }
      await screenshot(page, `viewer-segments-${name}`);
    });
  });
}

test('after a run the focus is on the new result', async () => {
  const runServer = await startServer({ CORVALANE_APP_SHORT_RUN: '1' });
  try {
    for (const [name, viewport] of WIDTHS) {
      const page = await openPage(browser, runServer, viewport);
      await page.click('[data-testid="Benchmark"]');
      await page.waitForSelector('[data-screen="processor-run"]');
      await page.waitForSelector('[data-screen="processor-run"]', { state: 'detached', timeout: 120000 });
      const viewer = screen(page, 'viewer');
      await viewer.waitFor();
      await waitFor(async () => viewer.evaluate((node) => node.contains(document.activeElement)),
        `the focus on the result (${name})`);
      await screenshot(page, `focus-after-run-${name}`);
      await page.context().close();
    }
  } finally {
    const status = await runServer.stop();
    assert.equal(status?.code, 0);
  }
});

test('the dimmed screen: the first tap or key only brings it back', async () => {
  const root = join(work, 'battery');
  const battery = join(root, 'supply', 'sys', 'class', 'power_supply', 'BAT0');
  const setBattery = (status, capacity) => {
    mkdirSync(battery, { recursive: true });
    writeFileSync(join(battery, 'type'), 'Battery\n');
    writeFileSync(join(battery, 'status'), `${status}\n`);
    writeFileSync(join(battery, 'capacity'), `${capacity}\n`);
  };
  setBattery('Full', 100);
  const runServer = await startServer({
    XDG_DATA_HOME: join(root, 'data'),
    XDG_CONFIG_HOME: join(root, 'config'),
    CORVALANE_TEST_POWER_SUPPLY_ROOT: join(root, 'supply'),
    CORVALANE_APP_ENDURANCE_SCALE: '25',
  });
  try {
    let page = await openPage(browser, runServer, PHONE);
    await page.click('[data-testid="menu-1"]');
    const run = () => screen(page, 'battery-run');
    await run().locator('[data-testid="advice"]').filter({ hasText: 'Unplug device to start test!' }).waitFor();
    // The run takes the switch as it starts: the server has it before the
    // battery is unplugged.
    const dimTaken = page.waitForResponse((response) => response.url().endsWith('/action')
      && /"action":"dim-screen"/.test(response.request().postData() || ''));
    await run().locator('[data-testid="dim-screen"]').check();
    assert.equal((await dimTaken).status(), 200);
    setBattery('Discharging', 99);
    await run().locator('[data-testid="running"]').waitFor({ state: 'visible' });
    const dim = () => page.locator('#dim');
    await dim().waitFor({ state: 'visible' });
    await screenshot(page, 'dimmed-battery-run');
    const cancels = [];
    const watch = (tab) => tab.on('request', (request) => {
      if (request.url().endsWith('/action') && /"action":"cancel"/.test(request.postData() || '')) cancels.push(request.postData());
    });
    watch(page);

    // Escape, Enter and Space on the focused Cancel, then a tap right on it:
    // each only brings the screen back. A reload dims the page again.
    const wakers = [
      ['Escape', () => page.keyboard.press('Escape')],
      ['Enter', async () => { await run().locator('[data-testid="cancel"]').focus(); await page.keyboard.press('Enter'); }],
      ['Space', async () => { await run().locator('[data-testid="cancel"]').focus(); await page.keyboard.press(' '); }],
      ['tap', async () => {
        const box = await run().locator('[data-testid="cancel"]').boundingBox();
        await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      }],
    ];
    for (const [what, wake] of wakers) {
      await dim().waitFor({ state: 'visible' });
      await wake();
      await dim().waitFor({ state: 'hidden' });
      // The run goes on: its clock moves while its screen stays.
      const elapsed = await run().locator('[data-testid="elapsed-label"]').textContent();
      await waitFor(async () => (await run().locator('[data-testid="elapsed-label"]').textContent()) !== elapsed,
        `the run to go on after ${what}`);
      assert.deepEqual(cancels, [], `${what} reached Cancel`);
      assert.equal(await run().locator('[data-testid="running"]').isVisible(), true);
      await page.reload();
      await page.waitForSelector('[data-screen="battery-run"]');
    }
    // Once the screen is back, Cancel works as before.
    await dim().waitFor({ state: 'visible' });
    await page.keyboard.press('Shift');
    await dim().waitFor({ state: 'hidden' });
    await run().locator('[data-testid="cancel"]').click();
    await run().waitFor({ state: 'detached' });
    assert.equal(cancels.length, 1);
    await page.context().close();
    page = null;
  } finally {
    const status = await runServer.stop();
    assert.equal(status?.code, 0);
  }
});
