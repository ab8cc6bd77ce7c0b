import { execFileSync } from 'node:child_process';
import { join } from 'node:path';
import { describe, expect, test } from 'vitest';
import type { Locator, Page } from 'playwright-core';
import { accountServerProcess } from './accountServerProcess';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession } from './ledgerSession';

// Where a section's heading sits in its scrolling area: 0 when at the top.
async function headingOffset(area: Locator, heading: Locator): Promise<number> {
  const [areaBox, headingBox] = await Promise.all([area.boundingBox(), heading.boundingBox()]);
  return Math.round((headingBox?.y ?? NaN) - (areaBox?.y ?? NaN));
}

const helpDialog = (page: Page) => page.locator('dialog.help-dialog[open]');

describe('built-in help', () => {
  const server = accountServerProcess();
  const s = ledgerSession(() => server.appArgs());
  const article = () => s.page.locator('article.help-article');

  test('the Help page searches the guides and opens a result at its section', async () => {
    await dismissWelcome(s.page);
    await s.page.locator('nav[aria-label="Main"]').getByRole('button', { name: 'Help & guides' }).click();
    await article().getByRole('heading', { name: 'Start here', level: 2 }).waitFor();
    await expect.poll(() => s.page.locator('button.help-index-link[aria-current="page"]').textContent()).toBe('Start here');
    // Help itself has no "Need help?".
    expect(await s.page.getByRole('button', { name: 'Need help?' }).count()).toBe(0);
    await saveScreenshot(s.page, 'help-page');

    const search = s.page.getByRole('searchbox', { name: 'Search help' });
    await search.fill('closing date');
    const results = s.page.getByRole('navigation', { name: 'Search results' });
    const first = results.getByRole('listitem').first();
    expect(await first.getByRole('button').textContent()).toBe('Setting the closing date');
    expect(await first.locator('.muted').textContent()).toBe('Closing a month or a year');
    await saveScreenshot(s.page, 'help-search');
    await first.getByRole('button').click();
    const heading = article().getByRole('heading', { name: 'Setting the closing date' });
    await heading.waitFor();
    await expect.poll(() => headingOffset(article(), heading)).toBeLessThanOrEqual(1);
    await expect.poll(() => headingOffset(article(), heading)).toBeGreaterThanOrEqual(-1);
    await saveScreenshot(s.page, 'help-closing-date');

    // A link inside the guide shows its target on the page, with the way back.
    await article().getByRole('link', { name: 'read more' }).first().click();
    await article().getByRole('heading', { name: 'Reconciling a bank or card account', level: 2 }).waitFor();
    await s.page.getByRole('button', { name: '← Back to Closing a month or a year' }).click();
    await article().getByRole('heading', { name: 'Closing a month or a year', level: 2 }).waitFor();

    await search.fill('zzqx');
    await s.page.getByText('Nothing matches “zzqx”.').waitFor();

    // The smallest window keeps the index and the guide side by side, nothing cut off sideways.
    const size = s.page.viewportSize();
    await search.fill('');
    await s.page.setViewportSize({ width: 760, height: 600 });
    await saveScreenshot(s.page, 'help-page-small-window');
    expect(await s.page.evaluate(() => document.documentElement.scrollWidth)).toBeLessThanOrEqual(760);
    const [side, text] = await Promise.all([s.page.locator('aside.help-side').boundingBox(), article().boundingBox()]);
    expect(side && text && side.x + side.width <= text.x && text.x + text.width <= 760).toBe(true);
    if (size) await s.page.setViewportSize(size);
  });

  test('the go-to search offers help sections and opens Help at one', async () => {
    const goTo = s.page.getByRole('combobox', { name: 'Search' }).or(s.page.getByLabel('Search', { exact: true }));
    await s.go('Home');
    await goTo.fill('closing date');
    const hit = s.page.getByRole('option', { name: 'Closing a month or a year: Setting the closing date' });
    await hit.waitFor();
    await hit.click();
    const heading = article().getByRole('heading', { name: 'Setting the closing date' });
    await heading.waitFor();
    await expect.poll(() => headingOffset(article(), heading)).toBeLessThanOrEqual(1);
  });

  test('"Need help?" opens the page\'s guide over the page, which stays as it was', async () => {
    await s.go('Banking', 'Books');
    await s.page.locator('main').getByRole('heading', { name: 'Banking', exact: true }).waitFor();
    await s.page.getByRole('button', { name: 'Need help?' }).click();
    const dialog = helpDialog(s.page);
    await dialog.getByRole('heading', { name: 'Reviewing bank lines in Banking' }).waitFor();
    await dialog.getByRole('heading', { name: 'In short' }).waitFor();
    await saveScreenshot(s.page, 'help-dialog-banking');

    // Links inside show their target in the dialog.
    await dialog.getByRole('link', { name: 'read more' }).first().click();
    await dialog.getByRole('heading', { name: 'Getting your lines in' }).waitFor();
    await dialog.locator('section', { has: s.page.getByRole('heading', { name: 'Getting your lines in' }) }).getByRole('link', { name: 'read more' }).click();
    await dialog.getByRole('heading', { name: 'Downloading transactions from your bank' }).waitFor();
    await dialog.getByRole('button', { name: '← Back to Reviewing bank lines in Banking' }).click();
    await dialog.getByRole('heading', { name: 'Reviewing bank lines in Banking' }).waitFor();
    // The window's smallest size still shows the whole dialog, its body scrolling.
    const size = s.page.viewportSize();
    await s.page.setViewportSize({ width: 760, height: 600 });
    await saveScreenshot(s.page, 'help-dialog-small-window');
    const box = await dialog.boundingBox();
    expect(box && box.y >= 0 && box.y + box.height <= 600 && box.x >= 0 && box.x + box.width <= 760).toBe(true);
    if (size) await s.page.setViewportSize(size);
    await dialog.getByRole('button', { name: 'Close' }).click();
    await dialog.waitFor({ state: 'detached' });
    await s.page.locator('main').getByRole('heading', { name: 'Banking', exact: true }).waitFor();

    // "Help & guides" in the dialog leaves for the Help page at the same guide.
    await s.page.getByRole('button', { name: 'Need help?' }).click();
    await helpDialog(s.page).getByRole('button', { name: 'Help & guides' }).click();
    await article().getByRole('heading', { name: 'Reviewing bank lines in Banking', level: 2 }).waitFor();
    expect(await helpDialog(s.page).count()).toBe(0);
  });

  test('a help button opens its section in the dialog; "About budgets" still opens the Help page', async () => {
    await s.go('Recurring', 'Books');
    await s.page.locator('main').getByRole('heading', { name: 'Recurring transactions' }).waitFor();
    await s.page.locator('main').getByRole('button', { name: 'How this works' }).click();
    await helpDialog(s.page).getByRole('heading', { name: 'Recurring transactions' }).waitFor();
    await helpDialog(s.page).getByRole('button', { name: 'Close' }).click();

    await s.go('All reports…', 'Reports');
    await s.page.getByRole('button', { name: /^Budgets/ }).click();
    await s.page.locator('main').getByRole('button', { name: 'About budgets' }).click();
    await article().getByRole('heading', { name: 'Budgets', level: 2 }).waitFor();
  });

  test('a help button inside a dialog opens its guide over that dialog, which stays open', async () => {
    await dismissWelcome(s.page);
    await s.page.locator('button[title="Switch company or open settings"]').click();
    await s.page.getByRole('menuitem', { name: 'Company settings…' }).click();
    await s.page.locator('button.settings-section').filter({ has: s.page.locator('span', { hasText: /^Books$/ }) }).click();
    await s.page.getByRole('region', { name: 'Protection' }).getByRole('button', { name: 'Protect…' }).click();
    const protect = s.page.locator('dialog.protect-dialog[open]');
    await protect.getByRole('heading', { name: 'Protect this company file' }).waitFor();
    await protect.getByRole('button', { name: 'Update Wendrosil on your other computers first.' }).click();
    const dialog = helpDialog(s.page);
    const heading = dialog.getByRole('heading', { name: 'Your other computers' });
    await heading.waitFor();
    await expect.poll(() => headingOffset(dialog.locator('.help-dialog-body'), heading)).toBeLessThanOrEqual(1);
    await saveScreenshot(s.page, 'help-dialog-over-dialog');
    await s.page.keyboard.press('Escape');
    await dialog.waitFor({ state: 'detached' });
    await protect.getByRole('heading', { name: 'Protect this company file' }).waitFor();
    await protect.getByRole('button', { name: 'Cancel' }).click();
    await protect.waitFor({ state: 'detached' });
  });

  test('feedback reaches the account server, with a blank e-mail sent as none', async () => {
    await s.page.locator('nav[aria-label="Main"]').getByRole('button', { name: 'Help & guides' }).click();
    await s.page.getByRole('button', { name: 'Send feedback…' }).click();
    const dialog = s.page.locator('dialog.feedback-dialog[open]');
    await dialog.getByRole('heading', { name: 'Send feedback' }).waitFor();
    const send = dialog.getByRole('button', { name: 'Send', exact: true });
    await dialog.getByLabel('Message').fill('   ');
    expect(await send.isDisabled()).toBe(true);
    await dialog.getByLabel('Message').fill('  The reconcile screen is great.  ');
    await dialog.getByLabel('Your email (to reply to you)').fill('   ');
    await saveScreenshot(s.page, 'help-feedback');
    await send.click();
    await dialog.getByText('Thank you. We read every message.').waitFor();
    await dialog.getByRole('button', { name: 'Done' }).click();

    const stored = execFileSync('sqlite3', ['-json', join(server.folder, 'data', 'server.db'), 'SELECT message, email FROM feedback'], {
      encoding: 'utf8',
    });
    expect(JSON.parse(stored)).toEqual([{ message: 'The reconcile screen is great.', email: null }]);
  });

  test("signed in, feedback offers the account's e-mail to reply to", async () => {
    const email = 'ann@example.com';
    const signUp = await s.app.call('account_sign_in', { email, password: 'correct horse battery', name: 'Ann Example', inviteCode: null, termsVersion: '2026-12-08' });
    expect(signUp.body).toBe('[email-code] Enter the code we emailed you.');
    await s.ok('account_sign_in', { email, password: 'correct horse battery', code: null, emailCode: await server.codeMailedTo(email) });

    await s.page.getByRole('button', { name: 'Send feedback…' }).click();
    const dialog = s.page.locator('dialog.feedback-dialog[open]');
    await expect.poll(() => dialog.getByLabel('Your email (to reply to you)').inputValue()).toBe(email);
    await dialog.getByLabel('Message').fill('Could the snapshot show two years?');
    await dialog.getByRole('button', { name: 'Send', exact: true }).click();
    await dialog.getByText('Thank you. We read every message.').waitFor();
    await dialog.getByRole('button', { name: 'Done' }).click();
    const stored = execFileSync('sqlite3', ['-json', join(server.folder, 'data', 'server.db'), 'SELECT message, email FROM feedback ORDER BY id'], {
      encoding: 'utf8',
    });
    expect(JSON.parse(stored).at(-1)).toEqual({ message: 'Could the snapshot show two years?', email });
  });
});
