import { openSync, readFileSync, readSync, closeSync } from 'node:fs';
import { join } from 'node:path';
import type { Browser, Locator, Page } from 'playwright-core';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { freshHome, launchBrowser, openPage, saveScreenshot, startApp, type RunningApp } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// Company file protection walked as a new user would, on the real back end.
// No system keyring is reachable here (the session bus points at a missing
// socket), so a company key lives only as long as the program that has it.

const NO_BUS = 'unix:path=/nonexistent/wendrosil-e2e-bus';
const PASSWORD = 'correct horse battery';

async function withoutKeyring<T>(start: () => Promise<T>): Promise<T> {
  const before = process.env.DBUS_SESSION_BUS_ADDRESS;
  process.env.DBUS_SESSION_BUS_ADDRESS = NO_BUS;
  try {
    return await start();
  } finally {
    if (before === undefined) delete process.env.DBUS_SESSION_BUS_ADDRESS;
    else process.env.DBUS_SESSION_BUS_ADDRESS = before;
  }
}

const firstBytes = (path: string, count: number): string => {
  const fd = openSync(path, 'r');
  try {
    const buffer = Buffer.alloc(count);
    readSync(fd, buffer, 0, count, 0);
    return buffer.toString('latin1');
  } finally {
    closeSync(fd);
  }
};

async function booted(page: Page): Promise<void> {
  await page.waitForSelector('html[data-booted="1"]');
}

// Runs an action that ends in the window starting again, and waits for the
// new page to boot.
async function reloadedBy(page: Page, action: () => Promise<unknown>): Promise<void> {
  await Promise.all([page.waitForEvent('load'), action()]);
  await booted(page);
}

async function openBooksSettings(page: Page): Promise<void> {
  await page.locator('button[title="Switch company or open settings"]').click();
  await page.getByRole('menuitem', { name: 'Company settings…' }).click();
  await page.locator('button.settings-section').filter({ has: page.locator('span', { hasText: /^Books$/ }) }).click();
  await page.getByRole('region', { name: 'Protection' }).waitFor();
}

const protectionText = (page: Page) =>
  page
    .getByRole('region', { name: 'Protection' })
    .locator('.protection-row p')
    .innerText()
    .then((text) => text.replace(/\s+/g, ' ').trim());

describe('protecting a company file, encrypting it and unlocking it at the next start', () => {
  const home = freshHome();
  // As a user might type it at the next start.
  let recoveryKeyTyped = '';
  let app: RunningApp;
  let browser: Browser;
  let page: Page;

  beforeAll(async () => {
    app = await withoutKeyring(() => startApp([], home));
    browser = await launchBrowser(home);
    page = await openPage(browser, app, { protectOffer: true });
    await booted(page);
  }, 60_000);
  afterAll(async () => {
    await browser?.close();
    await app?.stop();
  });

  test('an unprotected company is offered protection once per session, and keeps its banner', async () => {
    await dismissWelcome(page);
    // The first launch offers nothing; the next page load does, by itself.
    await reloadedBy(page, () => page.reload());
    const offer = page.locator('dialog.protect-dialog');
    await offer.getByRole('heading', { name: 'Protect this company file' }).waitFor();
    await saveScreenshot(page, 'protect-offer');
    await offer.getByRole('button', { name: 'Cancel' }).click();
    await page.getByText("This company file isn't encrypted.").waitFor();

    await reloadedBy(page, () => page.reload());
    await page.getByText("This company file isn't encrypted.").waitFor();
    expect(await page.locator('dialog.protect-dialog').count()).toBe(0);
  });

  test('protecting from Settings: a short password is refused, the recovery key is kept, and the file is encrypted', async () => {
    await openBooksSettings(page);
    expect(await protectionText(page)).toBe("Off. This company file isn't encrypted.");
    await page.getByRole('region', { name: 'Protection' }).getByRole('button', { name: 'Protect…' }).click();
    const dialog = page.locator('dialog.protect-dialog');
    await dialog.getByLabel('Password (at least 10 characters)').fill('123456789');
    await dialog.getByLabel(/^Type it again/).fill('123456789');
    await dialog.getByRole('button', { name: 'Protect', exact: true }).click();
    await dialog.getByText('Use a password of at least 10 characters.').waitFor();

    await dialog.getByLabel('Password (at least 10 characters)').fill(PASSWORD);
    await dialog.getByLabel(/^Type it again/).fill(PASSWORD);
    await dialog.getByRole('button', { name: 'Protect', exact: true }).click();
    const key = (await dialog.getByLabel('Recovery key', { exact: true }).innerText()).trim();
    expect(key).toMatch(/^[A-Z0-9]+(-[A-Z0-9]+)+$/);
    await saveScreenshot(page, 'protect-recovery-key');
    const done = dialog.getByRole('button', { name: 'Done' });
    expect(await done.isDisabled()).toBe(true);
    await dialog.getByRole('checkbox', { name: "I've saved the recovery key somewhere safe" }).check();
    // Encrypting ends in a reload; the Protection section then says so.
    await reloadedBy(page, () => done.click());
    await openBooksSettings(page);
    await expect.poll(() => protectionText(page)).toBe("Encrypted. Unlocks with this file's password, or the recovery key. Unlocked on this computer.");
    expect(await page.getByText("This company file isn't encrypted.").count()).toBe(0);
    await saveScreenshot(page, 'protection-encrypted');
    const { path } = (await app.call('current_company')).body as { path: string };
    expect(firstBytes(path, 23)).toBe('Wendrosil company file\n');
    expect(readFileSync(path).includes(Buffer.from('SQLite format 3'))).toBe(false);
    recoveryKeyTyped = key.toLowerCase().replace(/-/g, '');
  });

  test('asking each time, the next start shows the company locked and unlocks it with the recovery key', async () => {
    const box = page.getByRole('checkbox', { name: 'Ask for the password each time it opens on this computer' });
    // It shows ticked once the back end has taken the change.
    await box.click();
    await expect.poll(() => box.isChecked()).toBe(true);

    await browser.close();
    await app.stop({ keepHome: true });
    app = await withoutKeyring(() => startApp([], home));
    browser = await launchBrowser(home);
    page = await openPage(browser, app, { protectOffer: true });

    const unlock = page.locator('dialog.unlock-dialog');
    await unlock.getByRole('heading', { name: /^Unlock / }).waitFor();
    await unlock.getByText("This file's password or the recovery key (ABCD-EFGH-…).").waitFor();
    expect(await unlock.getByRole('checkbox', { name: 'Remember on this computer' }).isChecked()).toBe(false);
    await saveScreenshot(page, 'unlock-at-launch');
    await unlock.getByLabel(/^Password or recovery key/).fill('not the password');
    await unlock.getByRole('button', { name: 'Unlock', exact: true }).click();
    await unlock.getByText("That password or recovery key doesn't unlock this company file.").waitFor();
    await unlock.getByLabel(/^Password or recovery key/).fill(recoveryKeyTyped);
    await Promise.all([page.waitForEvent('load'), unlock.getByRole('button', { name: 'Unlock', exact: true }).click()]);
    // The browser is new, but the program kept the choice to go on without
    // an account: the frame comes straight back.
    await booted(page);
    expect(await page.getByRole('button', { name: 'Use without an account' }).count()).toBe(0);
    await openBooksSettings(page);
    await expect.poll(() => protectionText(page)).toBe("Encrypted. Unlocks with this file's password, or the recovery key. Unlocked on this computer.");
  });
});

describe('an ACH file in a protected company: recorded, saved again, and locked with the company', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};

  const newForm = async (label: string) => {
    await s.page.getByRole('button', { name: 'New', exact: true }).click();
    await s.page.getByRole('menuitem', { name: new RegExp(`^${label}`) }).click();
  };
  const answerSavePanel = async (target: string) => {
    const panel = s.page.getByRole('dialog', { name: 'Save' });
    await panel.waitFor();
    await panel.getByLabel('Path').fill(target);
    await panel.getByRole('button', { name: 'OK' }).click();
  };
  const openAchDialog = async () => {
    await s.go('Expenses', 'Purchases');
    await s.page.getByRole('button', { name: 'More', exact: true }).click();
    await s.page.getByRole('menuitem', { name: 'Create ACH file' }).click();
    return s.page.locator('.ach-dialog');
  };
  // The dialog settles once its lists and the bank's settings have loaded,
  // which moves the list of earlier files down: on a busy machine a click made
  // during that shift lands beside it. Opens the list until it shows.
  const openEarlierFiles = async (dialog: Locator) => {
    const saveAgain = dialog.getByRole('button', { name: 'Save again' });
    await expect
      .poll(async () => {
        if (!(await saveAgain.isVisible())) await dialog.getByText('Earlier files (1)').click();
        return saveAgain.isVisible();
      }, { timeout: 30_000 })
      .toBe(true);
  };

  test('vendors keep their bank numbers protected, and an ACH file for two of them is recorded protected', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await s.ok('secure_enable', { kind: 'password', password: PASSWORD });
    ids.checking = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    await s.write({
      sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')",
      params: [ids.checking],
    });

    await s.go('Vendors', 'Purchases');
    for (const [name, account] of [['Acme Parts', '12345678'], ['Ola Paper', '87654321']]) {
      await page.getByRole('button', { name: 'New vendor' }).click();
      const form = page.locator('dialog.party-form');
      await form.getByLabel('Vendor name').fill(name);
      await form.getByLabel('Routing number').fill('021000021');
      await form.getByLabel('Account number', { exact: true }).fill(account);
      await form.getByRole('button', { name: 'Add vendor' }).click();
      await page.getByText(`Added ${name}.`).waitFor();
    }
    const stored = (await s.select("SELECT id, name, bank_account FROM payees WHERE is_vendor = 1 ORDER BY name")) as { id: number; name: string; bank_account: string }[];
    expect(stored.map((v) => v.bank_account)).toEqual([expect.stringMatching(/^enc1:[^:]+:5678$/), expect.stringMatching(/^enc1:[^:]+:4321$/)]);
    for (const vendor of stored) {
      await s.save({
        kind: 'bill', date: '2025-03-01', dueDate: '2025-03-31', reference: `B-${vendor.id}`, payeeId: vendor.id,
        splits: [{ accountId: STARTER.payable, amount: -20000 }, { accountId: STARTER.officeSupplies, amount: 20000 }],
      });
    }
    await newForm('Pay bills');
    await page.getByRole('heading', { name: 'Pay bills' }).waitFor();
    await page.getByLabel('Pay all bills in full').check();
    await page.getByLabel('Pay by').selectOption('ach');
    await page.getByRole('button', { name: 'Save payment' }).click();
    await page.getByText(/by ACH\. Make the bank file from Bills → Create ACH file\.$/).waitFor();

    const dialog = await openAchDialog();
    await dialog.getByText("Your bank's ACH settings for this account").waitFor();
    await dialog.getByLabel('Bank name', { exact: true }).fill('First National');
    await dialog.getByLabel('Bank routing number', { exact: true }).fill('011000015');
    await dialog.getByLabel('Company ID', { exact: true }).fill('1234567890');
    await dialog.getByLabel('Company name on payments', { exact: true }).fill('ACME LLC');
    await dialog.getByRole('button', { name: 'Save file for 2 payments' }).click();
    const first = join(s.app.home, 'vendor-pay.ach');
    await answerSavePanel(first);
    await dialog.getByText(/^Saved vendor-pay\.ach: 2 payments, \$400\.00/).waitFor();
    const written = readFileSync(first, 'utf8');
    expect(written).toContain('12345678');
    expect(written).toContain('87654321');
    const [batch] = (await s.select('SELECT contents FROM ach_batches')) as { contents: string }[];
    expect(batch.contents).toMatch(/^enc1:[^:]+:$/);
    expect(batch.contents).not.toContain('12345678');

    // Saved again from the recorded batch, the file is the same.
    await openEarlierFiles(dialog);
    await dialog.getByRole('button', { name: 'Save again' }).click();
    const again = join(s.app.home, 'again.ach');
    await answerSavePanel(again);
    await dialog.getByText('Saved again.ach again.').waitFor();
    expect(readFileSync(again, 'utf8')).toBe(written);
    await dialog.getByRole('button', { name: 'Done' }).click();
  });

  test('locked on this computer, the saved file is not read until the company is unlocked', async () => {
    const { page } = s;
    // Protected, the file itself not encrypted yet: the banner and the
    // Protection section say so.
    await reloadedBy(page, () => page.reload());
    await page.getByText('Only SSNs, tax IDs and bank account numbers are encrypted.').waitFor();
    await openBooksSettings(page);
    const partly = 'Protected, but only SSNs, tax IDs and bank account numbers are encrypted. Unlocks with this file\'s password, or the recovery key.';
    await expect.poll(() => protectionText(page)).toBe(`${partly} Unlocked on this computer.`);
    await saveScreenshot(page, 'protection-partly');
    await reloadedBy(page, () => page.getByRole('button', { name: 'Lock on this computer' }).click());
    // A plain file stays open; its sensitive values are locked.
    await page.getByText('Sensitive information is locked on this computer.').waitFor();
    await saveScreenshot(page, 'locked-banner');
    await openBooksSettings(page);
    await expect.poll(() => protectionText(page)).toBe(`${partly} Locked on this computer.`);

    const dialog = await openAchDialog();
    await openEarlierFiles(dialog);
    await dialog.getByRole('button', { name: 'Save again' }).click();
    await dialog.getByText('This file is locked on this computer. Unlock sensitive information first.').waitFor();
    expect(await s.page.getByRole('dialog', { name: 'Save' }).count()).toBe(0);
    await dialog.getByRole('button', { name: /^(Cancel|Done)$/ }).click();

    // A new tax id can't be protected while locked: the form says why.
    await s.go('Vendors', 'Purchases');
    await page.getByRole('button', { name: 'New vendor' }).click();
    const form = page.locator('dialog.party-form');
    await form.getByLabel('Vendor name').fill('Sam Sparks');
    await form.getByLabel('Track for 1099 (contractors, rent, legal and other services)').check();
    await form.getByLabel('Tax ID (SSN or EIN, for the 1099)').fill('12-3456789');
    await form.getByRole('button', { name: 'Add vendor' }).click();
    await form.getByText('Sensitive information is locked on this computer. Unlock it first (the banner at the top).').waitFor();
    await form.getByRole('button', { name: 'Cancel' }).click();
    const discard = page.getByRole('button', { name: 'Discard' });
    if (await discard.isVisible().catch(() => false)) await discard.click();

    await page.getByRole('button', { name: 'Unlock…' }).first().click();
    const unlock = page.locator('dialog.unlock-dialog');
    await unlock.getByLabel(/^Password or recovery key/).fill(PASSWORD);
    await reloadedBy(page, () => unlock.getByRole('button', { name: 'Unlock', exact: true }).click());
    expect(await page.getByText('Sensitive information is locked on this computer.').count()).toBe(0);
  });
});
