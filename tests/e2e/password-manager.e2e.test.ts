import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join } from 'node:path';
import { chromium, type BrowserContext, type Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { homeEnv, offerProtectionAsMade, startApp, termsAgreedHere, withBusyMachineLimits, type RunningApp } from './harness';
import { dismissWelcome } from './ledgerSession';

// The browser's password manager must never take a form of the page for a
// sign-in: a vendor's bank and tax numbers would be offered for saving as a
// password and user name, and kept in the browser's profile. The full
// Chromium is needed here (the headless shell has no password manager); its
// own log page says what the password manager made of each form.

const TAX_ID = '12-3456789';
const ACCOUNT_NUMBER = '000123456789';

// Every file of a folder, however deep.
function filesUnder(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    return statSync(path).isDirectory() ? filesUnder(path) : [path];
  });
}

describe('the browser password manager', () => {
  let app: RunningApp;
  let context: BrowserContext;
  let profile: string;

  beforeAll(async () => {
    app = await startApp();
    profile = join(app.home, 'chromium-profile');
    context = await chromium.launchPersistentContext(profile, {
      executablePath: process.env.CHROMIUM ?? '/usr/bin/chromium',
      env: homeEnv(app.home),
      headless: true,
      viewport: { width: 1400, height: 900 },
      args: ['--no-sandbox', '--disable-gpu', '--no-first-run', '--disable-background-networking', '--disable-sync'],
    });
    await offerProtectionAsMade(context);
    await termsAgreedHere(context);
  }, 60_000);
  afterAll(async () => {
    await context?.close().catch(() => undefined);
    await app?.stop();
  });

  test('the vendor form raises no save-password prompt and its numbers stay out of the profile', async () => {
    const log = withBusyMachineLimits(await context.newPage());
    await log.goto('chrome://password-manager-internals');
    const page: Page = withBusyMachineLimits(await context.newPage());
    await page.goto(app.url);
    await page.waitForSelector('html[data-booted="1"]');
    await dismissWelcome(page);
    expect((await app.call('secure_enable', { kind: 'password', password: 'correct horse battery' })).status).toBe(200);

    const nav = page.locator('nav[aria-label="Main"]');
    const purchases = nav.locator('button.nav-section-toggle', { hasText: 'Purchases' });
    if ((await purchases.getAttribute('aria-expanded')) !== 'true') await purchases.click();
    await nav.locator('button.nav-item', { hasText: /^Vendors$/ }).first().click();
    await page.getByRole('button', { name: 'New vendor' }).click();
    const form = page.locator('dialog.party-form');
    await form.getByLabel('Vendor name').fill('Vern Supply');
    await form.getByLabel('Track for 1099 (contractors, rent, legal and other services)').check();
    await form.getByLabel('Tax ID (SSN or EIN, for the 1099)').fill(TAX_ID);
    await form.getByLabel('Routing number').fill('021000021');
    await form.getByLabel('Account number', { exact: true }).fill(ACCOUNT_NUMBER);
    await form.getByRole('button', { name: 'Add vendor' }).click();
    await page.getByText('Added Vern Supply.').waitFor();

    // The log page shows the forms the password manager looked at; once it
    // has seen the vendor form's submission it has decided about a prompt.
    const logText = () => log.evaluate(() => document.body.innerText);
    await expect.poll(logText).toMatch(/OnDynamicFormSubmission|OnPasswordFormSubmitted|ProvisionallySaveForm/);
    await page.waitForTimeout(1_000);
    const seen = await logText();
    expect(seen).not.toContain('Show password prompt');
    expect(seen).not.toContain('Decision: ASK');

    // Closed, the browser has written its profile: the numbers are nowhere in it.
    await context.close();
    for (const file of filesUnder(profile)) {
      const bytes = readFileSync(file);
      for (const secret of [TAX_ID, ACCOUNT_NUMBER]) expect(bytes.includes(secret), `${secret} in ${file}`).toBe(false);
    }
  });
});
