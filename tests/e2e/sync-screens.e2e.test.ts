import type { Page } from 'playwright-core';
import { afterAll, describe, expect, test } from 'vitest';
import { startAccountInstance, type AccountInstance } from './accountInstance';
import { accountServerProcess } from './accountServerProcess';
import { saveScreenshot } from './harness';

// The sharing screens as new users meet them, against the real account
// server and three computers, each the application in browser mode with its
// own home and keyring: Pat shares the company from the company-file page,
// opens it on a second computer of hers from the company menu, and invites
// Kim as View only; Kim joins on her own computer with the code as she
// typed it (lower case, spaced) and sees the View only banner.

const PAT = { name: 'Pat Owner', email: 'pat@example.com', password: 'correct horse battery' };
const KIM = { name: 'Kim Viewer', email: 'kim@example.com', password: 'staple paper lantern' };

const switcher = (page: Page) => page.locator('button[title="Switch company or open settings"]');

async function chooseInSwitcher(page: Page, item: string) {
  await switcher(page).click();
  await page.getByRole('menuitem', { name: item }).click();
}

describe('sharing screens against the account server, on three computers', () => {
  const server = accountServerProcess();
  const instances: AccountInstance[] = [];
  afterAll(async () => {
    for (const instance of instances) await instance.stop();
  });

  // A computer of the person, signed in (the account made on its first use),
  // its page booted afresh past the welcome.
  async function computerOf(person: typeof PAT, signUp: boolean): Promise<AccountInstance> {
    const instance = await startAccountInstance(server.appArgs());
    instances.push(instance);
    const account = { email: person.email, password: person.password, code: null, inviteCode: null };
    if (signUp) {
      const asked = await instance.app.call('account_sign_in', { ...account, name: person.name, termsVersion: '2026-12-08', emailCode: null });
      expect(asked.body).toBe('[email-code] Enter the code we emailed you.');
      await instance.ok('account_sign_in', { ...account, name: null, termsVersion: null, emailCode: server.newestCode(person.email) });
    } else {
      await instance.ok('account_sign_in', { ...account, name: null, termsVersion: null, emailCode: null });
    }
    // Signed in from here, not through the welcome: its first start is over.
    await instance.ok('finish_welcome');
    await instance.page.evaluate(() =>
      window.localStorage.setItem('wendrosil.termsAccepted', JSON.stringify({ version: '2026-12-08', at: new Date().toISOString() })),
    );
    await instance.page.reload();
    await instance.page.waitForSelector('html[data-booted="1"]');
    return instance;
  }

  let pat: AccountInstance;
  let company = '';

  test('Pat shares the company from the company-file page and the indicator reads "Up to date"', async () => {
    pat = await computerOf(PAT, true);
    const { page } = pat;
    await saveScreenshot(page, 'sync-first-page');
    company = 'Acme Landscaping';
    // Named as the Company settings name it: the record, then the open company's name.
    await pat.ok('save_together', { writes: [{ sql: 'UPDATE company SET name = $1', params: [company] }] });
    await pat.ok('rename_recent_company', { name: company });
    await page.reload();
    await switcher(page).filter({ hasText: company }).waitFor();
    await chooseInSwitcher(page, 'Backups and company file…');
    await page.getByRole('heading', { name: 'Company file & backups' }).waitFor();
    const card = page.locator('.sharing-panel');
    await card.getByRole('heading', { name: 'Use on your other computers' }).waitFor();
    await card.getByRole('button', { name: 'Share with my other computers…' }).click();
    const dialog = page.locator('dialog.share-dialog[open]');
    await dialog.getByRole('heading', { name: `Share ${company}?` }).waitFor();
    await saveScreenshot(page, 'sync-share-dialog');
    await dialog.getByRole('button', { name: 'Share' }).click();
    await dialog.waitFor({ state: 'detached' });
    await card.getByRole('heading', { name: 'On your other computers' }).waitFor();
    await page.getByRole('button', { name: 'Sync: Up to date' }).waitFor({ timeout: 30_000 });
    await saveScreenshot(page, 'sync-shared-up-to-date');
  });

  test("Pat opens the company on her second computer from the company menu", async () => {
    const second = await computerOf(PAT, false);
    const { page } = second;
    await chooseInSwitcher(page, 'Open a shared company…');
    const dialog = page.locator('dialog.open-shared-dialog[open]');
    await dialog.getByRole('heading', { name: 'Open a shared company' }).waitFor();
    const row = dialog.locator('li.shared-company', { hasText: company });
    await row.waitFor();
    expect(await row.textContent()).toMatch(new RegExp(`^${company} · \\d+ KBOpen$`));
    await saveScreenshot(page, 'sync-open-shared-dialog');
    await row.getByRole('button', { name: 'Open' }).click();
    await page.waitForSelector('html[data-booted="1"]');
    await switcher(page).filter({ hasText: company }).waitFor();
    await page.getByRole('button', { name: 'Sync: Up to date' }).waitFor({ timeout: 30_000 });
    const opened = (await second.ok('current_company')) as { path: string };
    expect(opened.path).toMatch(new RegExp(`/Shared companies/${company}\\.wendrosil$`));
    await saveScreenshot(page, 'sync-opened-on-second-computer');
  });

  let code = '';

  test('Pat invites Kim as View only from Settings → People and is given the code to pass on', async () => {
    const { page } = pat;
    await chooseInSwitcher(page, 'Company settings…');
    await page.getByRole('navigation', { name: 'Settings sections' }).getByRole('button', { name: /^People/ }).click();
    const people = page.locator('.people-card');
    const me = people.locator('li.person-row', { hasText: PAT.email });
    await me.waitFor();
    expect(await me.textContent()).toBe(`${PAT.name} (you) ${PAT.email}Owner`);
    const invite = page.locator('.invite-card');
    await invite.getByLabel('Name', { exact: true }).fill(KIM.name);
    await invite.getByLabel('Email', { exact: true }).fill(KIM.email);
    await invite.getByLabel('Role', { exact: true }).selectOption('view_only');
    await invite.getByText("Reports and records. Can't change anything.").waitFor();
    expect(await invite.getByRole('radio', { name: /I'll give them the code myself/ }).isChecked()).toBe(true);
    await saveScreenshot(page, 'sync-people-invite-form');
    await invite.getByRole('button', { name: 'Send invitation' }).click();
    const sent = invite.getByRole('status');
    await sent.waitFor();
    code = (await sent.locator('code').textContent()) ?? '';
    expect(code).toMatch(/^[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}$/);
    expect(await sent.textContent()).toBe(`Invitation sent to ${KIM.email}. Give them this code (it isn't shown again): ${code}`);
    const invited = people.locator('li.invitation-row', { hasText: KIM.email });
    await invited.waitFor();
    expect(await invited.textContent()).toMatch(/Invited · code good until \d\d\/\d\d\/\d{4}View onlyCancel$/);
    await saveScreenshot(page, 'sync-people-invited');
    // The code given by hand never went to the server: the e-mail only says how to join.
    expect(server.mailsTo(KIM.email).join('\n')).not.toContain(code);
  });

  test('Kim joins with the code as she typed it, opens her copy and sees the View only banner', async () => {
    const kim = await computerOf(KIM, true);
    const { page } = kim;
    await chooseInSwitcher(page, 'Join with an invitation code…');
    const dialog = page.locator('dialog.open-shared-dialog[open]');
    await dialog.getByRole('heading', { name: 'Join with an invitation code' }).waitFor();
    const field = dialog.getByLabel('Your invitation code');
    await field.waitFor();
    await field.fill(`${code.toLowerCase().replace(/-/g, ' ')}`);
    await saveScreenshot(page, 'sync-join-code');
    await dialog.getByRole('button', { name: 'Join' }).click();
    await dialog.getByText(`You've joined ${company}. Click Open to download your copy to this computer.`).waitFor({ timeout: 30_000 });
    const row = dialog.locator('li.shared-company', { hasText: company });
    await saveScreenshot(page, 'sync-joined');
    await row.getByRole('button', { name: 'Open' }).click();
    await page.waitForSelector('html[data-booted="1"]');
    await switcher(page).filter({ hasText: company }).waitFor();
    const banner = page.locator('.view-only-banner');
    await banner.waitFor({ timeout: 30_000 });
    expect(await banner.textContent()).toBe(
      'View only. You can look at these books, print and export them, but not change them. Changes made by others still arrive here. The owner or an admin can change your role in Settings → People.',
    );
    await page.locator('body.read-only').waitFor({ state: 'attached' });
    await saveScreenshot(page, 'sync-view-only-banner');

    // Pat's list now has Kim as a member, View only.
    await chooseInSwitcher(pat.page, 'Backups and company file…');
    await chooseInSwitcher(pat.page, 'Company settings…');
    await pat.page.getByRole('navigation', { name: 'Settings sections' }).getByRole('button', { name: /^People/ }).click();
    const member = pat.page.locator('.people-card li.person-row', { hasText: KIM.email });
    await member.waitFor();
    expect(await member.getByLabel(`${KIM.name}'s role`).inputValue()).toBe('view_only');
    await saveScreenshot(pat.page, 'sync-people-with-kim');
  });
});
