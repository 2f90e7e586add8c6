// Starts `corvalane serve --port 0` on temporary data folders, reads the URL
// it prints, and opens it in Debian's Chromium through playwright-core.
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { chromium } from 'playwright-core';

export const executable = process.env.CORVALANE_EXECUTABLE;
export const artifacts = process.env.CORVALANE_E2E_ARTIFACTS || join(tmpdir(), 'corvalane-e2e-artifacts');
mkdirSync(artifacts, { recursive: true });

export const PHONE = { width: 390, height: 844 };
export const DESKTOP = { width: 1280, height: 860 };

// { url, dataDir, output(), stop() }. `env` adds to the server's environment.
export async function startServer(env = {}) {
  if (!executable) throw new Error('CORVALANE_EXECUTABLE is not set');
  const root = mkdtempSync(join(tmpdir(), 'corvalane-e2e-'));
  const dataHome = join(root, 'data');
  const child = spawn(executable, ['serve', '--port', '0'], {
    env: { ...process.env, XDG_DATA_HOME: dataHome, XDG_CONFIG_HOME: join(root, 'config'), ...env },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  let stdout = '';
  let stderr = '';
  child.stderr.on('data', (chunk) => { stderr += chunk; });
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no URL within 20 s: ${stdout} ${stderr}`)), 20000);
    child.stdout.on('data', (chunk) => {
      stdout += chunk;
      const match = stdout.match(/http:\/\/\S+/);
      if (match) { clearTimeout(timer); resolve(match[0]); }
    });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`serve exited ${code}: ${stderr}`)); });
  });
  const exited = new Promise((resolve) => child.on('exit', (code, signal) => resolve({ code, signal })));
  return {
    url,
    origin: new URL(url).origin,
    token: new URL(url).searchParams.get('token'),
    resultsDir: join(dataHome, 'corvalane', 'Processor Benchmarks'),
    output: () => ({ stdout, stderr }),
    // Ends the server as a crash would: nothing is cancelled or cleaned up.
    async kill() {
      child.kill('SIGKILL');
      const status = await exited;
      rmSync(root, { recursive: true, force: true });
      return status;
    },
    async stop() {
      child.kill('SIGINT');
      const status = await Promise.race([exited, new Promise((resolve) => setTimeout(() => resolve(null), 20000))]);
      if (status === null) child.kill('SIGKILL');
      rmSync(root, { recursive: true, force: true });
      return status;
    },
  };
}

export async function launchBrowser() {
  return chromium.launch({
    executablePath: process.env.CORVALANE_CHROMIUM || '/usr/bin/chromium',
    args: ['--no-sandbox', '--disable-gpu', '--disable-dev-shm-usage'],
  });
}

export async function openPage(browser, server, viewport = DESKTOP) {
  const context = await browser.newContext({ viewport });
  const page = await context.newPage();
  await page.goto(server.url);
  await page.waitForSelector('[data-screen="main"] .info-cell', { state: 'attached' });
  return page;
}

export async function screenshot(page, name) {
  await page.screenshot({ path: join(artifacts, `${name}.png`) });
}

// Polls `condition` (an async function) until it is true; the page's
// content policy forbids the evaluated predicates of waitForFunction.
export async function waitFor(condition, what, timeout = 30000) {
  const deadline = Date.now() + timeout;
  while (Date.now() < deadline) {
    if (await condition().catch(() => false)) return;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error(`timed out waiting for ${what}`);
}

// Follows the server's snapshots from here (with the token's cookie) and
// calls onState with each; returns a function that stops it.
export function watchEvents(server, onState) {
  const controller = new AbortController();
  (async () => {
    const response = await fetch(`${server.origin}/events`, {
      headers: { Cookie: `corvalane_token=${server.token}` },
      signal: controller.signal,
    });
    const decoder = new TextDecoder();
    let buffer = '';
    for await (const chunk of response.body) {
      buffer += decoder.decode(chunk, { stream: true });
      let end;
      while ((end = buffer.indexOf('\n\n')) >= 0) {
        const event = buffer.slice(0, end);
        buffer = buffer.slice(end + 2);
        const data = event.split('\n').find((line) => line.startsWith('data: '));
        if (data) onState(JSON.parse(data.slice(6)));
      }
    }
  })().catch(() => {});
  return () => controller.abort();
}

// Presses Escape on a running sheet (screen id `screenId`) and checks that
// the run goes on: no tap goes to the server, and two later snapshots still
// show the run.
export async function escapeLeavesTheRun(page, screenId) {
  const sent = [];
  const listener = (request) => { if (request.url().endsWith('/action')) sent.push(request.postData()); };
  page.on('request', listener);
  const version = Number(await page.locator('body').getAttribute('data-version'));
  await page.keyboard.press('Escape');
  await waitFor(async () => Number(await page.locator('body').getAttribute('data-version')) >= version + 2,
    'two snapshots after Escape');
  page.off('request', listener);
  if (sent.length > 0) throw new Error(`Escape sent ${sent.join(' ')}`);
  if (await page.locator(`[data-screen="${screenId}"]`).count() !== 1) throw new Error(`Escape ended ${screenId}`);
}

// The version of the server's snapshot now: the first event of a fresh stream.
export function serverVersion(server) {
  return new Promise((resolve, reject) => {
    const timer = setTimeout(() => { stop(); reject(new Error('no snapshot within 20 s')); }, 20000);
    const stop = watchEvents(server, (state) => { clearTimeout(timer); stop(); resolve(state.version); });
  });
}

// Waits until the page has drawn every snapshot the server had made by now:
// what a tap changed is on screen, and what it did not change never will be.
export async function drawnUpTo(page, server) {
  // A tap for no screen is answered on the application's loop after what
  // was posted there before it, a snapshot to publish among them.
  await fetch(`${server.origin}/action`, {
    method: 'POST',
    headers: { Cookie: `corvalane_token=${server.token}`, Origin: server.origin, 'Content-Type': 'application/json' },
    body: JSON.stringify({ screen: 'none', action: 'none' }),
  });
  const version = await serverVersion(server);
  await waitFor(async () => Number(await page.evaluate(() => document.body.dataset.version)) >= version,
    `the page to draw snapshot ${version}`);
}

// Waits for the page's animations and transitions that end (a sheet sliding
// in) to end; the endless ones (a turning wheel) are left turning.
export async function animationsDone(page) {
  await page.evaluate(() => Promise.all(document.getAnimations()
    .filter((animation) => animation.effect && animation.effect.getComputedTiming().endTime !== Infinity)
    .map((animation) => animation.finished.catch(() => {}))));
}
