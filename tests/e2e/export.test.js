// The export of a saved result against loopback fakes over HTTPS (a
// certificate authority made by openssl for this run): the result-browser
// upload with its overlay and the claim page's question, a refused upload,
// the e-mail message as a download, and the storage service: linking through
// the login pages the server passes on, the upload of the result's file,
// and unlinking after the confirmation.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { copyFileSync, mkdirSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { createServer } from 'node:https';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { DESKTOP, artifacts, launchBrowser, openPage, screenshot, startServer, waitFor } from './support.js';

const sourceDir = process.env.CORVALANE_SOURCE_DIR || join(import.meta.dirname, '..', '..');
const work = mkdtempSync(join(tmpdir(), 'corvalane-export-'));
const dataHome = join(work, 'data');
const folder = join(dataHome, 'corvalane', 'Processor Benchmarks');
const dataFile = join(folder, 'Export test.cv3');

let browser;
let server;
let page;
let resultBrowser;
let storage;

// A CA and a certificate for 127.0.0.1 signed by it.
function makeCertificates() {
  const run = (args) => execFileSync('openssl', args, { cwd: work, stdio: 'pipe' });
  run(['req', '-x509', '-newkey', 'rsa:2048', '-nodes', '-days', '2', '-subj', '/CN=Corvalane export test CA',
    '-keyout', 'ca.key', '-out', 'ca.pem']);
  writeFileSync(join(work, 'server.ext'), 'subjectAltName=IP:127.0.0.1\nbasicConstraints=CA:FALSE\n');
  run(['req', '-newkey', 'rsa:2048', '-nodes', '-subj', '/CN=127.0.0.1', '-keyout', 'server.key', '-out', 'server.csr']);
  run(['x509', '-req', '-days', '2', '-in', 'server.csr', '-CA', 'ca.pem', '-CAkey', 'ca.key', '-set_serial', '7',
    '-extfile', 'server.ext', '-out', 'server.pem']);
  return { key: readFileSync(join(work, 'server.key')), cert: readFileSync(join(work, 'server.pem')) };
}

function readBody(request) {
  return new Promise((resolve) => {
    const chunks = [];
    request.on('data', (chunk) => chunks.push(chunk));
    request.on('end', () => resolve(Buffer.concat(chunks)));
  });
}

// A fake bounded in requests: each serves at most 40.
async function listen(tls, handler) {
  const fake = { requests: [], mode: 'ok' };
  fake.server = createServer(tls, async (request, response) => {
    const body = await readBody(request);
    fake.requests.push({ method: request.method, url: request.url, headers: request.headers, body });
    if (fake.requests.length > 40) { response.writeHead(503).end(); return; }
    handler(fake, request, body, response);
  });
  await new Promise((resolve) => fake.server.listen(0, '127.0.0.1', resolve));
  fake.port = fake.server.address().port;
  fake.origin = `https://127.0.0.1:${fake.port}`;
  return fake;
}

function resultBrowserRoute(fake, request, body, response) {
  if (request.method !== 'POST' || request.url !== '/corvalane3/upload.json') { response.writeHead(404).end(); return; }
  const answer = () => {
    if (fake.mode === 'fail') {
      response.writeHead(500, { 'Content-Type': 'application/json' }).end('{"error":"Storage is full"}');
    } else {
      response.writeHead(200, { 'Content-Type': 'application/json' }).end('{"id":123,"key":456}');
    }
  };
  // Held by a test until it releases the answers.
  if (fake.held) { fake.held.push(answer); return; }
  // A test that holds the answer sees the overlay's "uploading" first.
  Promise.resolve(fake.hold).then(answer);
}

function loginPage(query) {
  const action = `/1/connect_login?k=${query.get('k')}&amp;state=${query.get('state')}`;
  return `<!doctype html><html><head><title>Sign in</title><link rel="stylesheet" href="/static/login.css"></head>
<body><h1>Sign in to link Corvalane</h1>
<form method="post" action="${action}"><label>Email <input name="email" data-testid="login-email"></label>
<label>Password <input name="password" type="password" data-testid="login-password"></label>
<button type="submit" data-testid="login-submit">Allow</button></form></body></html>`;
}

function storageRoute(fake, request, body, response) {
  const url = new URL(request.url, fake.origin);
  if (url.pathname === '/static/login.css') {
    response.writeHead(200, { 'Content-Type': 'text/css' }).end('body{font:16px sans-serif;margin:24px;color:#123}h1{color:#0b5fa5}');
  } else if (url.pathname === '/1/connect_login' && request.method === 'GET') {
    fake.key = url.searchParams.get('k');
    response.writeHead(200, { 'Content-Type': 'text/html; charset=utf-8' }).end(loginPage(url.searchParams));
  } else if (url.pathname === '/1/connect_login' && request.method === 'POST') {
    const form = new URLSearchParams(body.toString());
    fake.login = form.get('email');
    // The hand-back to the application's own scheme.
    response.writeHead(302, {
      Location: `db-${url.searchParams.get('k')}://1/connect?oauth_token=tok-1&oauth_token_secret=sec-1&uid=4711&state=${url.searchParams.get('state')}`,
    }).end();
  } else if (request.method === 'POST' && url.pathname.startsWith('/1/files_put/sandbox/')) {
    const name = decodeURIComponent(url.pathname.slice('/1/files_put/sandbox/'.length));
    response.writeHead(200, { 'Content-Type': 'application/json' })
      .end(JSON.stringify({ path: `/${name}`, bytes: body.length, is_dir: false, rev: '1a' }));
  } else {
    response.writeHead(404).end();
  }
}

function screen(id) {
  return page.locator(`[data-screen="${id}"]`);
}

async function openResult() {
  await page.click('[data-testid="menu-2"]');
  const history = screen('history');
  await history.locator('[data-testid="history-row-0"]').click();
  await screen('viewer').locator('[data-testid="export"]').waitFor();
}

before(async () => {
  mkdirSync(folder, { recursive: true });
  copyFileSync(join(sourceDir, 'tests/corvalane/document/data/benchmark.cv3'), dataFile);
  writeFileSync(join(folder, 'Export test.cv3i'), JSON.stringify({ Title: 'Export test', CreatedAt: 1700000000, Score: '1234' }));
  const tls = makeCertificates();
  resultBrowser = await listen(tls, resultBrowserRoute);
  storage = await listen(tls, storageRoute);
  browser = await launchBrowser();
  server = await startServer({
    XDG_DATA_HOME: dataHome,
    CORVALANE_BROWSER_URL: resultBrowser.origin,
    CORVALANE_BROWSER_CA_FILE: join(work, 'ca.pem'),
    CORVALANE_DROPBOX_HOST: `127.0.0.1:${storage.port}`,
    CORVALANE_DROPBOX_CA_FILE: join(work, 'ca.pem'),
  });
  page = await openPage(browser, server, DESKTOP);
  await openResult();
});

after(async () => {
  await browser?.close();
  const status = await server?.stop();
  resultBrowser?.server.close();
  storage?.server.close();
  rmSync(work, { recursive: true, force: true });
  assert.equal(status?.code, 0, 'serve stops cleanly');
});

test('an upload shows the overlay, saves the record and offers the claim page', async () => {
  const viewer = screen('viewer');
  await viewer.locator('[data-testid="export"]').click();
  const menu = viewer.locator('[data-testid="export-menu"]');
  await menu.waitFor();
  // No account is linked: no storage entry.
  assert.deepEqual(await menu.locator('button').allTextContents(), ['Corvalane Website', 'Email', 'Cancel']);
  await screenshot(page, 'export-menu');
  let answer;
  resultBrowser.hold = new Promise((resolve) => { answer = resolve; });
  await menu.locator('button[data-action="export-website"]').click();
  const hud = page.locator('[data-testid="hud"]');
  await hud.filter({ hasText: 'Uploading' }).waitFor();
  await screenshot(page, 'export-uploading');
  answer();
  resultBrowser.hold = null;
  await hud.filter({ hasText: 'Done' }).waitFor();
  await screenshot(page, 'export-done');

  const claim = viewer.locator('[data-testid="claim-alert"]');
  await claim.locator('text=Open in Browser?').waitFor({ timeout: 10000 });
  assert.equal(await hud.isVisible(), false, 'the overlay went before the question');
  const ok = claim.locator('[data-testid="claim-ok"]');
  assert.equal(await ok.getAttribute('href'), `${resultBrowser.origin}/corvalane3/claim/123?key=456`);
  assert.equal(await ok.getAttribute('target'), '_blank');
  await screenshot(page, 'export-claim-question');

  // Saved again with the record.
  const saved = JSON.parse(readFileSync(dataFile, 'utf8'));
  assert.equal(saved.browser?.url, `${resultBrowser.origin}/corvalane3/123`);
  assert.equal(resultBrowser.requests.length, 1);

  // OK is a link: following it opens the claim page in a new tab (the
  // browser does not trust the test's authority, so only the request is
  // looked at).
  const asked = [];
  page.context().on('request', (request) => asked.push(request.url()));
  const popup = page.context().waitForEvent('page');
  await ok.click();
  const opened = await popup;
  await waitFor(async () => asked.includes(`${resultBrowser.origin}/corvalane3/claim/123?key=456`), 'the claim page request');
  await opened.close();
  await waitFor(async () => !(await claim.isVisible()), 'the question to go');
});

test('a refused upload says why and leaves the saved result alone', async () => {
  resultBrowser.mode = 'fail';
  const before = readFileSync(dataFile);
  const viewer = screen('viewer');
  await viewer.locator('[data-testid="export"]').click();
  await viewer.locator('button[data-action="export-website"]').click();
  const hud = page.locator('[data-testid="hud"]');
  await hud.filter({ hasText: 'HTTP status 500: Storage is full' }).waitFor();
  await screenshot(page, 'export-refused');
  await waitFor(async () => !(await hud.isVisible()), 'the overlay to hide');
  assert.equal(await viewer.locator('[data-testid="claim-alert"]').isVisible(), false);
  assert.ok(readFileSync(dataFile).equals(before), 'the saved result is unchanged');
});

// A second tap while an upload of the result is under way used to upload it
// again: one run became several public records. The entry says the upload
// is under way, in this viewer and in another one opened on the result, and
// a tap sent anyway starts nothing.
test('an upload under way is not started again, from this viewer or another', async () => {
  resultBrowser.mode = 'ok';
  resultBrowser.held = [];
  const before = resultBrowser.requests.length;
  const viewer = screen('viewer');
  const firstKey = await viewer.getAttribute('data-key');
  await viewer.locator('[data-testid="export"]').click();
  await viewer.locator('button[data-action="export-website"]').click();
  await waitFor(async () => resultBrowser.held.length === 1, 'the upload held at the result browser');

  const entry = viewer.locator('button[data-action="export-website"]');
  await viewer.locator('[data-testid="export"]').click();
  await entry.filter({ hasText: 'In progress' }).waitFor();
  assert.equal(await entry.isDisabled(), true);
  await screenshot(page, 'export-in-progress');
  await page.keyboard.press('Escape');

  // The result opened again: a new viewer of it, the upload still held.
  await screen('history').locator('[data-testid="history-row-0"]').click();
  await waitFor(async () => (await viewer.getAttribute('data-key')) !== firstKey, 'a second viewer');
  const secondKey = Number(await viewer.getAttribute('data-key'));
  await viewer.locator('[data-testid="export"]').click();
  await entry.filter({ hasText: 'In progress' }).waitFor();
  // A tap that reaches the server anyway, as from a tab drawn before.
  const tap = await fetch(`${server.origin}/action`, {
    method: 'POST',
    headers: { Cookie: `corvalane_token=${server.token}`, Origin: server.origin, 'Content-Type': 'application/json' },
    body: JSON.stringify({ screen: 'viewer', action: 'export-website', args: {}, key: secondKey }),
  });
  assert.equal(tap.status, 200);

  // Released, the one upload ends and the entry is offered again.
  for (const answer of resultBrowser.held.splice(0)) answer();
  resultBrowser.held = null;
  await entry.filter({ hasText: 'In progress' }).waitFor({ state: 'detached' });
  await waitFor(async () => !(await entry.isDisabled()), 'the entry offered again');
  assert.equal(resultBrowser.requests.length, before + 1, 'one upload');
  await page.keyboard.press('Escape');
});

test('the e-mail is a message with the summary and the result attached', async () => {
  const viewer = screen('viewer');
  await viewer.locator('[data-testid="export"]').click();
  await viewer.locator('button[data-action="export-email"]').click();
  const sheet = viewer.locator('[data-testid="email-sheet"]');
  await sheet.waitFor();
  await screenshot(page, 'export-email-sheet');
  assert.match(await sheet.locator('[data-testid="email-mailto"]').getAttribute('href'), /^mailto:\?subject=.*Corvalane%20Result/);
  const download = page.waitForEvent('download');
  await sheet.locator('[data-testid="email-download"]').click();
  const file = await download;
  assert.match(file.suggestedFilename(), / Corvalane Result\.eml$/);
  const path = join(artifacts, 'export-result.eml');
  await file.saveAs(path);
  // Python's e-mail package reads it back.
  const parsed = JSON.parse(execFileSync('python3', ['-c', `
import email, email.policy, json, sys
m = email.message_from_binary_file(open(sys.argv[1], 'rb'), policy=email.policy.default)
parts = list(m.iter_parts())
print(json.dumps({
  'type': m.get_content_type(), 'subject': str(m['subject']), 'defects': len(m.defects) + sum(len(p.defects) for p in parts),
  'parts': [[p.get_content_type(), p.get_content_disposition(), p.get_filename()] for p in parts],
  'attachment': parts[1].get_payload(decode=True).decode('utf-8'),
  'html': parts[0].get_content()[:200]}))
`, path], { encoding: 'utf8' }));
  assert.equal(parsed.type, 'multipart/mixed');
  assert.match(parsed.subject, / Corvalane Result$/);
  assert.equal(parsed.defects, 0);
  assert.equal(parsed.parts.length, 2);
  assert.deepEqual(parsed.parts[0].slice(0, 2), ['text/html', null]);
  assert.deepEqual(parsed.parts[1].slice(0, 2), ['text/json', 'attachment']);
  assert.match(parsed.parts[1][2], /\.cv3$/);
  assert.equal(JSON.parse(parsed.attachment).type, JSON.parse(readFileSync(dataFile, 'utf8')).type);
  assert.match(parsed.html, /<html|<!DOCTYPE|<table|<div/i);
  await sheet.locator('button.cancel').click();
});

test('linking through the login, an export to the storage service, and unlinking', async () => {
  // Back to the menu in the first column; the result stays in the second.
  await screen('history').locator('.nav-back').click();
  await page.click('[data-testid="settings"]');
  const settings = screen('settings');
  const row = settings.locator('[data-testid="dropbox-row"]');
  await row.filter({ hasText: 'Link to Dropbox' }).waitFor();
  await row.click();

  // The login's page, passed on by the server.
  const login = screen('dropbox-login');
  await login.waitFor();
  const frame = page.frameLocator('[data-testid="login-frame"]');
  await frame.locator('[data-testid="login-email"]').fill('user@example.com');
  await frame.locator('[data-testid="login-password"]').fill('secret');
  await screenshot(page, 'link-login-page');
  await frame.locator('[data-testid="login-submit"]').click();
  // The hand-back is caught by the server: the login goes, the row follows.
  await login.waitFor({ state: 'detached' });
  await row.filter({ hasText: 'Unlink from Dropbox' }).waitFor();
  assert.equal(storage.login, 'user@example.com');
  assert.match(storage.requests[0].url, /^\/1\/connect_login\?k=[a-z0-9]+&s=[0-9a-f]{1,8}&state=[0-9A-F-]{36}&easl=1$/);
  await screenshot(page, 'link-linked');
  // Neither the app secret nor the account's token reaches the log.
  for (const secret of ['hd3pvx9u2nlc6sf', 'tok-1', 'sec-1', 'secret']) {
    assert.equal(server.output().stderr.includes(secret), false, `"${secret}" in the log`);
    assert.equal(server.output().stdout.includes(secret), false, `"${secret}" in the output`);
  }
  await settings.locator('[data-testid="settings-close"]').click();

  // The export now offers the storage service.
  const viewer = screen('viewer');
  await viewer.locator('[data-testid="export"]').click();
  await viewer.locator('button[data-action="export-dropbox"]').click();
  const hud = page.locator('[data-testid="hud"]');
  await hud.filter({ hasText: 'Done' }).waitFor();
  await screenshot(page, 'export-dropbox-done');
  const put = storage.requests.find((r) => r.url.startsWith('/1/files_put/sandbox/'));
  assert.ok(put, 'the file was sent');
  assert.match(put.url, /^\/1\/files_put\/sandbox\/Export%20test\.cv3\?oauth_consumer_key=.*&overwrite=false&oauth_signature=/);
  assert.match(put.url, /oauth_token=tok-1/);
  assert.ok(put.body.equals(readFileSync(dataFile)), 'the body is the data file');

  // Unlink, after the confirmation.
  await page.click('[data-testid="settings"]');
  await row.filter({ hasText: 'Unlink from Dropbox' }).click();
  const alert = page.locator('#alert-layer .alert');
  await alert.locator('text=Confirm Unlink').waitFor();
  assert.match(await alert.textContent(), /Your existing Corvalane results in Dropbox will not be touched\./);
  await screenshot(page, 'unlink-confirmation');
  await alert.locator('button', { hasText: 'No' }).click();
  await row.filter({ hasText: 'Unlink from Dropbox' }).waitFor();
  await row.click();
  await alert.locator('button', { hasText: 'Yes' }).click();
  await row.filter({ hasText: 'Link to Dropbox' }).waitFor();
  await screenshot(page, 'unlinked');
});
