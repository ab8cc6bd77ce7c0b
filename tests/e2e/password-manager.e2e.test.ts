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
    await termsAgreedHere(app);
  }, 60_000);
  afterAll(async () => {
    await context?.close().catch(() => undefined);
    await app?.stop();
  });

  test('protecting the company and the vendor form raise no save-password prompt; the numbers stay out of the profile', async () => {
    const log = withBusyMachineLimits(await context.newPage());
    await log.goto('chrome://password-manager-internals');
    const logText = () => log.evaluate(() => document.body.innerText);
    // Once the password manager has seen a form's submission it has decided
    // whether to offer saving; its decisions and prompts are in the log.
    const expectNoPrompt = async (after: string) => {
      await expect.poll(logText).toMatch(/OnDynamicFormSubmission|OnPasswordFormSubmitted|ProvisionallySaveForm/);
      await log.waitForTimeout(1_000);
      const seen = await logText();
      expect(seen, after).not.toContain('Show password prompt');
      expect(seen, after).not.toContain('Decision: ASK');
    };
    const page: Page = withBusyMachineLimits(await context.newPage());
    await page.goto(app.url);
    await page.waitForSelector('html[data-booted="1"]');
    await dismissWelcome(page);

    // The company file's own password, typed twice, is no sign-in either.
    await page.locator('button[title="Switch company or open settings"]').click();
    await page.getByRole('menuitem', { name: 'Company settings…' }).click();
    await page.locator('button.settings-section').filter({ has: page.locator('span', { hasText: /^Books$/ }) }).click();
    await page.getByRole('region', { name: 'Protection' }).getByRole('button', { name: 'Protect…' }).click();
    const protect = page.getByRole('dialog', { name: 'Protect this company file' });
    await protect.getByLabel('Password (at least 10 characters)').fill('correct horse battery');
    await protect.getByLabel('Type it again').fill('correct horse battery');
    await protect.getByRole('button', { name: 'Protect', exact: true }).click();
    const recovery = page.getByRole('dialog', { name: 'Save your recovery key' });
    await recovery.getByLabel("I've saved the recovery key somewhere safe").check();
    await Promise.all([page.waitForEvent('load'), recovery.getByRole('button', { name: 'Done' }).click()]);
    await page.waitForSelector('html[data-booted="1"]');
    await expectNoPrompt('after protecting the company');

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
    await expectNoPrompt('after adding the vendor');

    // Closed, the browser has written its profile: the numbers are nowhere in it.
    await context.close();
    for (const file of filesUnder(profile)) {
      const bytes = readFileSync(file);
      for (const secret of [TAX_ID, ACCOUNT_NUMBER]) expect(bytes.includes(secret), `${secret} in ${file}`).toBe(false);
    }
  });
});
