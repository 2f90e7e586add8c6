// Help opens from the main screen; its web and mail links leave the page (a
// new tab here), in-page links stay in place; Close dismisses it.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { DESKTOP, PHONE, animationsDone, launchBrowser, openPage, screenshot, startServer, waitFor } from './support.js';

let server;
let browser;

before(async () => {
  server = await startServer();
  browser = await launchBrowser();
});

after(async () => {
  await browser?.close();
  await server?.stop();
});

for (const [name, viewport] of [['desktop', DESKTOP], ['phone', PHONE]]) {
  test(`help follows the link rule (${name})`, async () => {
    const page = await openPage(browser, server, viewport);
    // Outside addresses must not be fetched: a new tab's request stops here.
    const outside = [];
    await page.context().route((url) => !url.href.startsWith(server.origin), (route) => {
      outside.push(route.request().url());
      route.abort();
    });
    await page.click('[data-testid="help"]');
    await page.waitForSelector('[data-screen="help"]');
    const help = page.frameLocator('[data-testid="help-frame"]');
    await help.locator('h1').waitFor();
    await animationsDone(page);
    await screenshot(page, `help-${name}`);

    // An in-page link stays in the help frame and opens no tab.
    const pagesBefore = page.context().pages().length;
    await help.locator('a[href="#contact"]').click();
    const frame = await (await page.locator('[data-testid="help-frame"]').elementHandle()).contentFrame();
    // The frame scrolls to the target, at the top or as far as it goes.
    await waitFor(() => frame.evaluate(() => {
      const top = document.getElementById('contact').getBoundingClientRect().top;
      return Math.abs(top) < 2 || innerHeight + scrollY >= document.documentElement.scrollHeight - 1;
    }), 'the help frame at #contact');
    assert.equal(page.context().pages().length, pagesBefore);

    for (const selector of ['a[href^="mailto:"]', 'a[href^="https:"]']) {
      const opened = page.context().waitForEvent('page', { timeout: 60000 });
      await help.locator(selector).first().click();
      const tab = await opened;
      const href = await help.locator(selector).first().getAttribute('href');
      if (href.startsWith('https:')) await waitFor(async () => outside.includes(href), `a request for ${href}`);
      await tab.close();
    }
    // The help frame still shows help.
    assert.match(await help.locator('h1').textContent(), /Help/);

    await page.click('[data-testid="help-close"]');
    await page.waitForSelector('[data-screen="help"]', { state: 'detached' });
    await page.context().close();
  });
}
