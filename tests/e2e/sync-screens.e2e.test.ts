import type { Page } from 'playwright-core';
import { afterAll, describe, expect, test } from 'vitest';
import { startAccountInstance, type AccountInstance } from './accountInstance';
import { accountServerProcess } from './accountServerProcess';
import { saveScreenshot, termsAgreedHere } from './harness';
import { mailDrop } from './sharedCompanies';
import { STARTER } from './ledgerSession';

// The sharing screens as new users meet them, against the real account
// server and three computers, each the application in browser mode with its
// own home and keyring: Pat shares the company from the company-file page,
// opens it on a second computer of hers from the company menu, and invites
// Kim as View only; Kim joins on her own computer with the code as she
// typed it (lower case, spaced) and sees the View only banner.

const PAT = { name: 'Pat Owner', email: 'pat@example.com', password: 'correct horse battery' };
const KIM = { name: 'Kim Viewer', email: 'kim@example.com', password: 'staple paper lantern' };
const LEE = { name: 'Lee Keeper', email: 'lee@example.com', password: 'river stone meadow' };

const switcher = (page: Page) => page.locator('button[title="Switch company or open settings"]');

async function chooseInSwitcher(page: Page, item: string) {
  await switcher(page).click();
  await page.getByRole('menuitem', { name: item }).click();
}

// The server keeps no invitation code, not even in its outbox: the e-mailed
// one is read where the mail program it hands mail to puts it.
const mail = mailDrop();
const delivered = mail.delivered;

describe('sharing screens against the account server, on several computers', () => {
  const server = accountServerProcess(() => ({ extraArgs: ['--sendmail', mail.sendmail] }));
  const instances: AccountInstance[] = [];
  afterAll(async () => {
    for (const instance of instances) await instance.stop();
    mail.remove();
  });

  // A computer of the person, signed in (the account made on its first use),
  // its page booted afresh past the welcome.
  async function computerOf(person: typeof PAT | null, signUp: boolean): Promise<AccountInstance> {
    const instance = await startAccountInstance(server.appArgs());
    instances.push(instance);
    const account = { email: person?.email, password: person?.password, code: null, inviteCode: null };
    if (!person) {
      // Nobody signs in here.
    } else if (signUp) {
      const asked = await instance.app.call('account_sign_in', { ...account, name: person!.name, termsVersion: '2026-12-08', emailCode: null });
      expect(asked.body).toBe('[email-code] Enter the code we emailed you.');
      await instance.ok('account_sign_in', { ...account, name: null, termsVersion: null, emailCode: server.newestCode(person!.email) });
    } else {
      await instance.ok('account_sign_in', { ...account, name: null, termsVersion: null, emailCode: null });
    }
    // Signed in from here, not through the welcome: its first start is over.
    await instance.ok('finish_welcome');
    await termsAgreedHere(instance.app);
    await instance.page.reload();
    // Nobody signed in: the start screen asks to sign in.
    if (person) await instance.page.waitForSelector('html[data-booted="1"]');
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
    // Settings → People of a company not shared yet says it must be shared first.
    await chooseInSwitcher(page, 'Company settings…');
    await page.getByRole('navigation', { name: 'Settings sections' }).getByRole('button', { name: /^People/ }).click();
    await page.locator('.people-card').getByRole('button', { name: 'Share this company…' }).waitFor();
    await saveScreenshot(page, 'sync-people-not-shared');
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

  let second: AccountInstance;

  test("Pat opens the company on her second computer from the company menu", async () => {
    second = await computerOf(PAT, false);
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

  test('Lee, invited with the code e-mailed, gets access once Pat checks his key by its fingerprint', async () => {
    const { page } = pat;
    const invite = page.locator('.invite-card');
    await invite.getByLabel('Name', { exact: true }).fill(LEE.name);
    await invite.getByLabel('Email', { exact: true }).fill(LEE.email);
    await invite.getByRole('radio', { name: /Email them the code/ }).check();
    await invite.getByRole('button', { name: 'Send invitation' }).click();
    await invite.getByRole('status').getByText(`Invitation sent to ${LEE.email}.`, { exact: true }).waitFor();
    const codeIn = (text: string) => /[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}/.exec(text)?.[0];
    await expect.poll(() => codeIn(delivered().split(`To: ${LEE.email}`)[1] ?? '')).toBeDefined();
    const code = codeIn(delivered().split(`To: ${LEE.email}`)[1]);
    expect(server.mailsTo(LEE.email).join('\n')).not.toContain(code);

    const lee = await computerOf(LEE, true);
    await chooseInSwitcher(lee.page, 'Join with an invitation code…');
    const dialog = lee.page.locator('dialog.open-shared-dialog[open]');
    await dialog.getByLabel('Your invitation code').fill(code!);
    await dialog.getByRole('button', { name: 'Join' }).click();
    // An e-mailed code came without the company's key: Lee waits for it.
    await dialog
      .getByText(
        `You've joined ${company}. Waiting for ${PAT.name} to give you access: they check your key with you first, so they'll ask what Wendrosil shows as your key (below, and in Settings → You → Wendrosil account). We'll email you at ${LEE.email} when it's ready, and it will be here to open.`,
      )
      .waitFor({ timeout: 30_000 });
    const waitingRow = dialog.locator('li.shared-company', { hasText: company });
    expect(await waitingRow.textContent()).toBe(`${company} · waiting for its owner to finish sharingOpen`);
    expect(await waitingRow.getByRole('button', { name: 'Open' }).isDisabled()).toBe(true);
    await saveScreenshot(lee.page, 'sync-joined-waiting-for-key');
    const leesKey = await lee.ok<string>('account_key_fingerprint');

    await chooseInSwitcher(page, 'Backups and company file…');
    await chooseInSwitcher(page, 'Company settings…');
    await page.getByRole('navigation', { name: 'Settings sections' }).getByRole('button', { name: /^People/ }).click();
    const row = page.locator('.people-card li.person-row', { hasText: LEE.email });
    await row.getByRole('button', { name: 'Check their key and give access…' }).click();
    expect(await row.locator('.key-check').textContent()).toContain(
      `Ask ${LEE.name} what Wendrosil shows as their key (Settings → You → Wendrosil account, on their computer). It must be ${leesKey}.`,
    );
    await saveScreenshot(page, 'sync-key-hand-over');
    await row.getByRole('button', { name: 'It matches: give access' }).click();
    await row.locator('.key-hand-over').waitFor({ state: 'detached' });

    // Lee's list, looked at again, offers his copy.
    await dialog.getByRole('button', { name: 'Close' }).click();
    await chooseInSwitcher(lee.page, 'Open a shared company…');
    const ready = lee.page.locator('dialog.open-shared-dialog[open] li.shared-company', { hasText: company });
    await expect.poll(() => ready.getByRole('button', { name: 'Open' }).isEnabled()).toBe(true);
    await ready.getByRole('button', { name: 'Open' }).click();
    await lee.page.waitForSelector('html[data-booted="1"]');
    await lee.page.getByRole('button', { name: 'Sync: Up to date' }).waitFor({ timeout: 30_000 });
    await switcher(lee.page).filter({ hasText: company }).waitFor();
  });

  test('a record sync took back is saved again on an open date from the banner', async () => {
    const { page } = second;
    const entry = {
      kind: 'journal',
      date: '2026-03-20',
      splits: [
        { account_id: STARTER.officeSupplies, amount: 4_250 },
        { account_id: STARTER.sales, amount: -4_250 },
      ],
      applications: [],
    };
    await second.ok('save_together', {
      writes: [
        {
          sql: "INSERT INTO sync_undone (action, transaction_id, entry, reason) VALUES ('new', 9001, $1, 'the books are closed through 2026-03-31')",
          params: [JSON.stringify(entry)],
        },
      ],
    });
    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    const banner = page.locator('.unsaved-changes-banner');
    expect(await banner.locator('strong').textContent()).toBe("1 record couldn't be saved during sync: the books were closed through 03/31/2026.");
    await saveScreenshot(page, 'sync-unsaved-banner');
    await banner.getByRole('button', { name: 'Review' }).click();
    const dialog = page.locator('dialog.sync-undone-dialog[open]');
    const row = dialog.locator('li.undone-row');
    expect(await row.locator('.undone-text').textContent()).toBe(
      'Journal entry · 03/20/2026 · $42.50Entered here but not saved. The books are closed through 03/31/2026',
    );
    await saveScreenshot(page, 'sync-unsaved-dialog');
    await row.getByRole('button', { name: 'Save again' }).click();
    await dialog.getByText('Nothing left to review.').waitFor();
    const { url } = (await second.ok('current_company')) as { url: string };
    const saved = (await second.ok('plugin:sql|select', {
      db: url,
      query: "SELECT t.date, SUM(s.amount) AS debits FROM transactions t JOIN splits s ON s.transaction_id = t.id AND s.amount > 0 WHERE t.kind = 'journal' GROUP BY t.id",
      values: [],
    })) as { date: string; debits: number }[];
    expect(saved).toEqual([{ date: new Date().toLocaleDateString('en-CA'), debits: 4_250 }]);
    await dialog.getByRole('button', { name: 'Done' }).click();
    await banner.waitFor({ state: 'detached' });
  });

  test('signed out, joining from the start screen asks to sign in first, in the dialog, with the invited address', async () => {
    const computer = await computerOf(null, false);
    const { page } = computer;
    await page.getByRole('button', { name: /^Join with an invitation code/ }).click();
    const dialog = page.locator('dialog.open-shared-dialog[open]');
    await dialog
      .getByText('Sign in to your Wendrosil account first, with the email address the invitation was sent to (or create an account with it).')
      .waitFor();
    await saveScreenshot(page, 'sync-join-signed-out');
    await dialog.getByLabel('Email').fill(KIM.email);
    await dialog.getByLabel('Password', { exact: true }).fill(KIM.password);
    await dialog.getByRole('button', { name: 'Sign in' }).click();
    await dialog.getByLabel('Your invitation code').waitFor({ timeout: 30_000 });
    expect(await dialog.getByRole('button', { name: 'Join' }).isDisabled()).toBe(true);
    await saveScreenshot(page, 'sync-join-after-sign-in');
  });
});
