// The server under load: idle connections, connections that send their head
// slowly and event streams of other pages, all at once, while ten tabs of
// one browser use the application. Every tab must react and a request must
// be answered. The times are printed (the figures of a benchmark run); the
// test only bounds them generously, since a shared machine is slow at times.
//
// All traffic goes to the server on 127.0.0.1; the load is bounded in count
// (IDLE + SLOW + STREAMS connections, reopened at most MAX_REOPENED times
// when the server closes them) and in time (it ends with the test).
import assert from 'node:assert/strict';
import { connect } from 'node:net';
import { after, before, test } from 'node:test';
import { chromium } from 'playwright-core';
import { DESKTOP, screenshot, startServer, waitFor } from './support.js';

const IDLE = 200;
const SLOW = 32;
const STREAMS = 16;
const TABS = 10;
const MAX_REOPENED = 5000;
// Generous: the figures of a quiet machine are far below it.
const BOUND_MS = 15000;

let server;
let browser;
const sockets = new Set();
const timers = new Set();
let loading = true;
let reopened = 0;

function open(onConnect) {
  const socket = connect({ host: '127.0.0.1', port: Number(new URL(server.origin).port) });
  sockets.add(socket);
  socket.on('error', () => {});
  socket.on('connect', () => onConnect(socket));
  socket.on('close', () => {
    sockets.delete(socket);
    // The server ends idle and slow connections after a while; the load
    // stays on until the test is over.
    if (loading && reopened < MAX_REOPENED) {
      reopened += 1;
      open(onConnect);
    }
  });
  return socket;
}

function host() { return new URL(server.origin).host; }

function idle() { open(() => {}); }

function slowHead() {
  open((socket) => {
    socket.write(`GET / HTTP/1.1\r\nHost: ${host()}\r\nX-Slow: `);
    const timer = setInterval(() => { if (!socket.destroyed) socket.write('a'); }, 500);
    timers.add(timer);
    socket.on('close', () => { clearInterval(timer); timers.delete(timer); });
  });
}

function stream() {
  return new Promise((resolve) => {
    let first = true;
    open((socket) => {
      socket.write(`GET /events HTTP/1.1\r\nHost: ${host()}\r\nCookie: corvalane_token=${server.token}\r\n\r\n`);
      socket.on('data', (chunk) => {
        if (first && chunk.toString().includes('event: state')) { first = false; resolve(); }
      });
    });
  });
}

before(async () => {
  server = await startServer();
  // Tabs behind the front one as if each had a window of its own: the
  // browser would otherwise slow their timers, and the figures with them.
  browser = await chromium.launch({
    executablePath: process.env.CORVALANE_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage', '--disable-background-timer-throttling',
      '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
  });
  for (let i = 0; i < IDLE; i += 1) idle();
  for (let i = 0; i < SLOW; i += 1) slowHead();
  await Promise.all(Array.from({ length: STREAMS }, stream));
});

after(async () => {
  loading = false;
  for (const timer of timers) clearInterval(timer);
  for (const socket of sockets) socket.destroy();
  await browser?.close();
  assert.equal((await server?.stop())?.code, 0, 'serve stops cleanly on Ctrl-C');
});

const figures = [];
function report(what, started) {
  const ms = Date.now() - started;
  figures.push(`${what}: ${ms} ms`);
  return ms;
}

function timeout(ms, what) {
  return new Promise((resolve, reject) => setTimeout(() => reject(new Error(`${what} took over ${ms} ms`)), ms));
}

test('a request is answered beside idle, slow and streaming connections', async () => {
  for (let i = 0; i < 5; i += 1) {
    const started = Date.now();
    const response = await Promise.race([
      fetch(`${server.origin}/static/app.js`, { headers: { Cookie: `corvalane_token=${server.token}` } }),
      timeout(BOUND_MS, 'a request'),
    ]);
    assert.equal(response.status, 200);
    await response.text();
    assert.ok(report(`request ${i + 1}`, started) < BOUND_MS);
  }
});

test('ten tabs of one browser all react', async () => {
  const context = await browser.newContext({ viewport: DESKTOP });
  const tabs = [];
  for (let i = 0; i < TABS; i += 1) {
    const page = await context.newPage();
    // The first visit trades the token for the cookie; the rest share it.
    await page.goto(i === 0 ? server.url : `${server.origin}/`);
    await page.waitForSelector('[data-screen="main"] .info-cell', { state: 'attached', timeout: BOUND_MS });
    tabs.push(page);
  }
  const allShow = (selector) => async () => {
    for (const tab of tabs) if ((await tab.locator(selector).count()) === 0) return false;
    return true;
  };
  // A tap in each tab in turn: every tab draws the history, then the menu.
  for (let i = 0; i < TABS; i += 1) {
    // A user taps the tab in front; the browser pauses the drawing of the
    // others, which the tap's own wait for a steady button would measure.
    await tabs[i].bringToFront();
    let started = Date.now();
    await tabs[i].click('[data-testid="menu-2"]', { timeout: BOUND_MS });
    await tabs[i].locator('[data-screen="history"]').waitFor({ state: 'attached', timeout: BOUND_MS });
    report(`tap in tab ${i + 1}, that tab shows the history`, started);
    await waitFor(allShow('[data-screen="history"]'), `every tab to show the history after a tap in tab ${i + 1}`, BOUND_MS);
    assert.ok(report(`tap in tab ${i + 1}, all ${TABS} tabs show the history`, started) < BOUND_MS);
    started = Date.now();
    await tabs[i].click('[data-screen="history"] [data-testid="back"]', { timeout: BOUND_MS });
    await waitFor(async () => {
      for (const tab of tabs) if ((await tab.locator('[data-screen="history"]').count()) !== 0) return false;
      return true;
    }, `every tab back on the menu after tab ${i + 1}`, BOUND_MS);
    assert.ok(report(`back in tab ${i + 1}, all ${TABS} tabs show the menu`, started) < BOUND_MS);
  }
  await screenshot(tabs[TABS - 1], 'load-tenth-tab');
  console.log(`# load: ${IDLE} idle, ${SLOW} slow-head, ${STREAMS} event-stream connections (reopened ${reopened})`);
  for (const line of figures) console.log(`# ${line}`);
  await context.close();
});

// A browser without SharedWorker (Chrome on Android) used to open a stream
// per tab, and the sixth tab froze the application in every tab. One tab
// holds the lock and the stream and passes the snapshots on; when it
// closes, another takes over.
test('without SharedWorker twelve tabs share one stream, and another tab takes it over', async () => {
  const TWELVE = 12;
  const context = await browser.newContext({ viewport: DESKTOP });
  await context.addInitScript(() => { delete window.SharedWorker; });
  const tabs = [];
  for (let i = 0; i < TWELVE; i += 1) {
    const page = await context.newPage();
    await page.goto(i === 0 ? server.url : `${server.origin}/`, { timeout: BOUND_MS });
    await page.waitForSelector('[data-screen="main"] .info-cell', { state: 'attached', timeout: BOUND_MS });
    tabs.push(page);
  }
  assert.equal(await tabs[0].evaluate(() => typeof window.SharedWorker), 'undefined');
  const locks = () => tabs.at(-1).evaluate(async () => {
    const { held, pending } = await navigator.locks.query();
    return { held: held.length, pending: pending.length };
  });
  assert.deepEqual(await locks(), { held: 1, pending: TWELVE - 1 }, 'one tab holds the stream');

  const everyTab = (open) => async () => {
    for (const tab of tabs) if (((await tab.locator('[data-screen="history"]').count()) > 0) !== open) return false;
    return true;
  };
  const tapThrough = async (i) => {
    await tabs[i].bringToFront();
    await tabs[i].click('[data-testid="menu-2"]', { timeout: BOUND_MS });
    await waitFor(everyTab(true), `every tab to show the history after a tap in tab ${i + 1}`, BOUND_MS);
    await tabs[i].click('[data-screen="history"] [data-testid="back"]', { timeout: BOUND_MS });
    await waitFor(everyTab(false), `every tab back on the menu after tab ${i + 1}`, BOUND_MS);
  };
  for (let i = 0; i < TWELVE; i += 1) await tapThrough(i);

  // The first tab took the lock; closing it hands the stream over.
  await tabs.shift().close();
  await waitFor(async () => (await locks()).pending === TWELVE - 2, 'the lock handed over', BOUND_MS);
  assert.deepEqual(await locks(), { held: 1, pending: TWELVE - 2 });
  await tapThrough(0);
  await tapThrough(tabs.length - 1);
  await screenshot(tabs.at(-1), 'load-no-shared-worker');
  await context.close();
});
