import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchBrowser, openPage, startApp, type RunningApp } from './harness';

describe('the page in browser mode', () => {
  let app: RunningApp;
  let browser: Browser;

  beforeAll(async () => {
    app = await startApp();
    browser = await launchBrowser(app.home);
  });
  afterAll(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('boots through the gates to the application frame', async () => {
    const page = await openPage(browser, app);
    const problems: string[] = [];
    // A command the back end refuses answers 400 by design (for example an
    // area that isn't available yet); the browser logs those responses.
    page.on('console', (message) => {
      if (message.type() === 'error' && !/status of 400/.test(message.text())) problems.push(message.text());
    });
    await page.waitForSelector('html[data-booted="1"]');
    await expect(page.title()).resolves.toBe('Wendrosil');
    await expect(page.getByRole('button', { name: 'Wendrosil — go to Home' }).count()).resolves.toBe(1);
    // The token leaves the address bar but survives a reload.
    expect(page.url()).not.toContain('token=');
    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    await expect(page.getByRole('button', { name: 'Wendrosil — go to Home' }).count()).resolves.toBe(1);
    expect(problems).toEqual([]);
  });

  test('the page is served with the content security policy', async () => {
    const response = await fetch(`${app.origin}/`);
    expect(response.headers.get('content-security-policy')).toBe(
      "default-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:",
    );
    expect(await response.text()).toContain('<div id="root">');
    expect((await fetch(`${app.origin}/no-such-file.js`)).status).toBe(404);
  });
});
