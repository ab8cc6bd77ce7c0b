import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import type { Browser } from 'playwright-core';
import { launchBrowser, openPage, saveScreenshot, startApp, type RunningApp } from './harness';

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

  test('boots to the product name and the version read through the shell', async () => {
    const page = await openPage(browser, app);
    const problems: string[] = [];
    page.on('console', (message) => message.type() === 'error' && problems.push(message.text()));
    await page.waitForSelector('html[data-booted="1"]');
    await expect(page.title()).resolves.toBe('Wendrosil');
    await expect(page.locator('h1').textContent()).resolves.toBe('Wendrosil');
    await expect(page.getByText('Version 0.1.45').count()).resolves.toBe(1);
    // The token leaves the address bar but survives a reload.
    expect(page.url()).not.toContain('token=');
    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    expect(problems).toEqual([]);
    await saveScreenshot(page, 'boot');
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
