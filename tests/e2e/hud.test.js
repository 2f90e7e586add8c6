// The progress overlay in Chromium: the demo's overlay, measured with
// getBoundingClientRect, sits where the server's layout puts it, and the
// three indicators are drawn at 0, 0.25 and 1.
import assert from 'node:assert/strict';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { DESKTOP, artifacts, launchBrowser, openPage, screenshot, startServer, waitFor } from './support.js';

let server;
let browser;
let page;

before(async () => {
  // The demo screen is reached through its test seam only.
  server = await startServer({ CORVALANE_APP_HUD_DEMO: '1' });
  browser = await launchBrowser();
  page = await openPage(browser, server, DESKTOP);
  await act('hud', 'demo');
  await page.waitForSelector('[data-testid="hud-demo-view"]');
});

after(async () => {
  await page?.context().close();
  await browser?.close();
  const status = await server?.stop();
  assert.equal(status?.code, 0, 'serve stops cleanly on Ctrl-C');
});

async function act(screen, action, args = {}) {
  const status = await page.evaluate(async (body) => {
    const response = await fetch('/action', {
      method: 'POST',
      credentials: 'same-origin',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify(body),
    });
    return response.status;
  }, { screen, action, args });
  assert.equal(status, 200, `${screen} ${action}`);
}

// The overlay's layer as the server has it now (a fresh connection gets a
// full snapshot first).
function serverHud() {
  return page.evaluate(() => new Promise((resolve, reject) => {
    const events = new EventSource('/events', { withCredentials: true });
    const timer = setTimeout(() => { events.close(); reject(new Error('no snapshot')); }, 5000);
    events.addEventListener('state', (event) => {
      clearTimeout(timer);
      events.close();
      resolve(JSON.parse(event.data).layers.hud);
    });
  }));
}

// The drawn overlay: its frame in the view, the box in the overlay, the
// indicator and label in the box.
function drawnHud() {
  return page.evaluate(() => {
    const view = document.querySelector('[data-hud-view="hud-demo"]');
    const overlay = view.querySelector('.hud-overlay');
    if (!overlay) return null;
    const box = overlay.querySelector('.hud-box');
    const within = (node, parent) => {
      const r = node.getBoundingClientRect();
      const p = parent.getBoundingClientRect();
      return { x: r.left - p.left, y: r.top - p.top, width: r.width, height: r.height };
    };
    return {
      frame: within(overlay, view),
      box: within(box, overlay),
      indicator: within(overlay.querySelector('.hud-indicator'), box),
      label: within(overlay.querySelector('.hud-label'), box),
      path: Array.from(overlay.querySelectorAll('.hud-indicator path')).map((p) => p.getAttribute('d')),
    };
  });
}

const close = (a, b) => Math.abs(a - b) < 0.5;
const sameRect = (a, b) => close(a.x, b.x) && close(a.y, b.y) && close(a.width, b.width) && close(a.height, b.height);

// Waits until movements are over and the page shows the server's numbers.
async function settled() {
  let last;
  await waitFor(async () => {
    const hud = await serverHud();
    const drawn = await drawnHud();
    last = { hud, drawn };
    return hud.visible && !hud.fade.running && !hud.layout.running && drawn
      && ['frame', 'box', 'indicator', 'label'].every((k) => sameRect(drawn[k], hud[k]));
  }, 'the overlay to match the server').catch((error) => assert.fail(`${error.message}: ${JSON.stringify(last)}`));
  return last;
}

test('the overlay sits where the server lays it out', async () => {
  // A 50 x 50 pie and no text over 320 x 480: 90 x 90 at (115, 195).
  await act('hud-demo', 'show', { indicator: 1, text: '', progress: 0.25, animated: false });
  let { hud, drawn } = await settled();
  assert.deepEqual(hud.frame, { x: 0, y: 0, width: 320, height: 480 });
  assert.deepEqual(hud.box, { x: 115, y: 195, width: 90, height: 90 });
  assert.ok(sameRect(drawn.box, { x: 115, y: 195, width: 90, height: 90 }), JSON.stringify(drawn.box));
  assert.deepEqual(drawn.path, [hud.shapes[1].d]);

  // With text the page measures the line; the box grows around it:
  // 20 + max(50, w) + 20 wide, 20 + 50 + 10 + 17 + 20 high, centred.
  await act('hud-demo', 'set', { text: 'Uploading result' });
  ({ hud, drawn } = await settled());
  const w = hud.label.width;
  assert.ok(w > 50 && w < 250, `label width ${w}`);
  assert.equal(hud.label.height, 17);
  const width = 40 + w;
  assert.deepEqual(hud.box, { x: 160 - Math.floor(width / 2), y: 182, width, height: 117 });
  const text = await page.locator('[data-hud-view="hud-demo"] .hud-label').textContent();
  assert.equal(text, 'Uploading result');

  // Bottom right: the box's corner touches the view's.
  await act('hud-demo', 'set', { position: 8 });
  ({ hud, drawn } = await settled());
  assert.equal(drawn.box.x + drawn.box.width, 320);
  assert.equal(drawn.box.y + drawn.box.height, 480);
  await act('hud-demo', 'set', { position: 4 });
  await settled();
  await screenshot(page, 'hud-demo');
});

// A failed upload's long text used to run past both sides of a phone's
// window on one line; it wraps inside the box, and the box inside the
// window, at every width.
test('a long text wraps inside the window', async () => {
  const text = 'The upload failed: connection refused by 127.0.0.1 while sending the result to the result browser';
  await act('hud-demo', 'show', { indicator: 1, text, progress: 0.5, animated: false });
  const { hud } = await settled();
  assert.ok(hud.label.width <= 240, `label width ${hud.label.width}`);
  assert.ok(hud.label.height >= 2 * 17, `wrapped into lines: height ${hud.label.height}`);
  for (const width of [320, 390, 768, 1280]) {
    await page.setViewportSize({ width, height: 844 });
    await settled();
    const label = await page.locator('[data-hud-view="hud-demo"] .hud-label').boundingBox();
    const box = await page.locator('[data-hud-view="hud-demo"] .hud-box').boundingBox();
    for (const [name, rect] of [['label', label], ['box', box]]) {
      assert.ok(rect.x >= 0 && rect.x + rect.width <= width, `${name} at ${width} px: ${JSON.stringify(rect)}`);
    }
    // The text's lines stay inside the label: nothing overflows it.
    const overflows = await page.locator('[data-hud-view="hud-demo"] .hud-label')
      .evaluate((node) => node.scrollWidth > node.clientWidth + 1 || node.scrollHeight > node.clientHeight + 1);
    assert.equal(overflows, false, `the text overflows its label at ${width} px`);
  }
  await screenshot(page, 'hud-long-text-phone');
  await page.setViewportSize(DESKTOP);
  await act('hud-demo', 'hide', { animated: false });
});

test('showing and hiding move with the server timing functions', async () => {
  await act('hud-demo', 'hide', { animated: false });
  await page.locator('.hud-overlay').waitFor({ state: 'detached' });
  // Every transition the overlay is given, in order.
  await page.evaluate(() => {
    window.hudTransitions = [];
    const watch = new MutationObserver(() => {
      const overlay = document.querySelector('.hud-overlay');
      const value = overlay && overlay.style.transition;
      if (value && value !== 'none' && window.hudTransitions.at(-1) !== value) window.hudTransitions.push(value);
    });
    watch.observe(document.body, { subtree: true, childList: true, attributes: true, attributeFilter: ['style'] });
  });
  await act('hud-demo', 'show', { animation: 'zoom', animated: true });
  await settled();
  await act('hud-demo', 'hide', { animated: true });
  await page.locator('.hud-overlay').waitFor({ state: 'detached' });
  await act('hud-demo', 'show', { animation: 'fade', animated: true });
  await settled();
  const seen = await page.evaluate(() => window.hudTransitions);
  const expected = [/^opacity 0\.15s ease-in\b/, /^opacity 0\.15s ease-out\b/,
    /^opacity 0\.15s ease-in\b/, /^opacity 0\.15s ease-out\b/, /^opacity 0\.3s ease-in-out\b/];
  assert.equal(seen.length, expected.length, JSON.stringify(seen));
  expected.forEach((pattern, i) => assert.match(seen[i], pattern));
});

test('the three indicators at 0, 0.25 and 1', async () => {
  const names = ['wheel', 'pie', 'ring'];
  for (const [type, name] of names.entries()) {
    for (const progress of [0, 0.25, 1]) {
      await act('hud-demo', 'show', { indicator: type, text: 'Uploading', progress, animated: false });
      const { hud, drawn } = await settled();
      assert.equal(hud.indicator_kind, name);
      if (name === 'wheel') {
        assert.deepEqual([hud.indicator.width, hud.indicator.height], [37, 37]);
      } else {
        assert.deepEqual([hud.indicator.width, hud.indicator.height], [50, 50]);
        assert.equal(hud.progress, progress);
        assert.deepEqual(drawn.path, [hud.shapes[1].d]);
      }
      await page.locator('[data-hud-view="hud-demo"] .hud-box')
        .screenshot({ path: join(artifacts, `hud-${name}-${progress}.png`) });
    }
  }
});

// On a busy machine the page measured a text before the overlay's stylesheet
// had applied: one line as wide as the page, which the server kept for good.
// Here the stylesheet is held back until the overlay is drawn without it.
test('a text shown before the stylesheet arrives is measured with it', async () => {
  await act('hud-demo', 'hide', { animated: false });
  await page.context().close();
  const context = await browser.newContext({ viewport: DESKTOP });
  let release;
  const held = new Promise((resolve) => { release = resolve; });
  await context.route('**/static/hud.css', async (route) => { await held; await route.continue(); });
  page = await context.newPage();
  // The held stylesheet may hold the load event back.
  await page.goto(server.url, { waitUntil: 'domcontentloaded' });
  await page.waitForSelector('[data-testid="hud-demo-view"]');
  const text = 'Measured before its stylesheet: a text long enough to wrap over several lines of the overlay';
  const measured = page.waitForRequest((request) => request.url().endsWith('/action')
    && JSON.parse(request.postData()).action === 'measured', { timeout: 30000 });
  await act('hud-demo', 'show', { indicator: 1, text, progress: 0.5, animated: false });
  await page.locator('[data-hud-view="hud-demo"] .hud-label').filter({ hasText: text }).waitFor({ state: 'attached' });
  release();
  const reported = JSON.parse((await measured).postData()).args;
  assert.equal(reported.text, text);
  assert.ok(reported.width <= 240, `measured width ${reported.width}`);
  await waitFor(async () => (await serverHud()).label.width === reported.width, 'the server to take the measurement');
  const { hud } = await settled();
  assert.ok(hud.label.width <= 240, `label width ${hud.label.width}`);
  assert.ok(hud.label.height >= 2 * 17, `wrapped into lines: height ${hud.label.height}`);
});
