import type { Page } from 'playwright-core';
import { afterAll, describe, expect, test, vi } from 'vitest';
import { startAccountInstance, type AccountInstance } from './accountInstance';
import { accountServerProcess } from './accountServerProcess';
import { bridgeCalls, freshHome, launchBrowser, openPage, saveScreenshot, startApp, termsAgreedHere } from './harness';
import { onBus, startKeyringBus } from './keyringBus';
import { companySql, mailDrop, syncAll as syncSharedCompany, type SyncStatus } from './sharedCompanies';

// Sharing as people use it, against the real account server, on three
// computers, each the application in browser mode with its own home and
// keyring: Ann owns Acme, Bob keeps its books as a bookkeeper, and Cy,
// invited with the code e-mailed, waits for Ann to check her key. Each of
// them hears of what sync kept back or renumbered, and the wait for access
// shows at both ends until the "ready" e-mail goes.

const ANN = { name: 'Ann Owner', email: 'ann@example.com', password: 'ann has a long password' };
const BOB = { name: 'Bob Keeper', email: 'bob@example.com', password: 'bob has a long password' };
const CY = { name: 'Cy Viewer', email: 'cy@example.com', password: 'cy has a long password' };
const COMPANY = 'Acme Notes';
const REF = 'acme-notes';


interface Computer extends AccountInstance {
  select: (query: string, values?: unknown[]) => Promise<Record<string, unknown>[]>;
  // Rows saved through the write path, each with a new id of its table ($1).
  insert: (rows: { table: string; sql: string; params?: unknown[] }[]) => Promise<number[]>;
  notes: () => Promise<string[]>;
}

const switcher = (page: Page) => page.locator('button[title="Switch company or open settings"]');

async function chooseInSwitcher(page: Page, item: string) {
  await switcher(page).click();
  await page.getByRole('menuitem', { name: item }).click();
}

// Settings, through the switcher. On a loaded machine the page a test just
// reloaded may still be drawing its frame when the menu is first chosen, so
// the menu is chosen again until the settings' sections show.
async function settingsSection(page: Page, section: RegExp) {
  const sections = page.getByRole('navigation', { name: 'Settings sections' });
  await vi.waitFor(
    async () => {
      if (!(await sections.isVisible())) await chooseInSwitcher(page, 'Company settings…');
      await sections.waitFor({ timeout: 5_000 });
    },
    { timeout: 45_000, interval: 500 },
  );
  await sections.getByRole('button', { name: section }).click();
}

// The e-mailed invitation code goes to the mail program only (the server
// keeps no copy, not even in its outbox): it is read where that puts it.
const mail = mailDrop();
const delivered = mail.delivered;
const codeIn = (text: string) => /[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}-[A-HJ-NP-Z2-9]{4}/.exec(text)?.[0];

describe('sharing as people use it', { timeout: 240_000 }, () => {
  const server = accountServerProcess(() => ({ extraArgs: ['--sendmail', mail.sendmail] }));
  const computers: Computer[] = [];
  afterAll(async () => {
    for (const computer of computers) await computer.stop();
    mail.remove();
  });

  // A computer of the person, signed in, its page booted afresh past the welcome.
  async function computerOf(person: typeof ANN): Promise<Computer> {
    const instance = await startAccountInstance(server.appArgs());
    await instance.ok('account_sign_in', { email: person.email, password: person.password, code: null, inviteCode: null, name: null, termsVersion: null, emailCode: null });
    await instance.ok('finish_welcome');
    await termsAgreedHere(instance.app);
    await instance.page.reload();
    await instance.page.waitForSelector('html[data-booted="1"]');
    const { select, insert } = companySql(instance);
    const notes = async () => (await select('SELECT detail FROM sync_adjustments ORDER BY id')).map((row) => String(row.detail));
    const computer = { ...instance, select, insert, notes };
    computers.push(computer);
    return computer;
  }

  // Opens the shared company on the computer, downloaded, and reloads its page.
  async function openShared(computer: Computer) {
    await computer.ok('open_company_file', { path: await computer.ok<string>('sync_open_shared', { companyRef: REF }) });
    await computer.page.reload();
    await computer.page.waitForSelector('html[data-booted="1"]');
  }

  const syncAll = () => syncSharedCompany(computers);

  let ann: Computer;
  let bob: Computer;
  let cy: Computer;

  test('Ann shares the company and Bob joins as its bookkeeper with the code she gives him', async () => {
    for (const person of [ANN, BOB, CY]) await server.signUp(person.email, person.password, person.name);
    ann = await computerOf(ANN);
    await ann.ok('new_company_file', { path: `${ann.app.home}/Acme.wendrosil`, name: COMPANY });
    await ann.ok('save_together', { writes: [{ sql: "INSERT INTO settings (key, value) VALUES ('company_ref', $1)", params: [REF] }] });
    expect(await ann.ok<SyncStatus>('sync_share')).toMatchObject({ shared: true, role: 'owner' });
    await ann.page.reload();
    await ann.page.waitForSelector('html[data-booted="1"]');

    const invitation = await ann.ok<{ code: string }>('people_invite', { email: BOB.email, name: BOB.name, role: 'bookkeeper', emailCode: false });
    // The invitation e-mail names the way in as the screens do.
    expect(server.mailsTo(BOB.email).at(-1)).toContain(
      'In Wendrosil, sign in with this email address and choose Join with an invitation code… (in the company menu, or on the start screen), then enter the invitation code Ann Owner gives you.',
    );
    bob = await computerOf(BOB);
    expect(await bob.ok('people_accept', { code: invitation.code })).toMatchObject({ ready: true });
    await openShared(bob);
    expect(await bob.ok<SyncStatus>('sync_now')).toMatchObject({ state: 'up_to_date', role: 'bookkeeper' });
  });

  test('Cy, invited with the code e-mailed, sees her key where she waits; Ann sees her waiting on Home and gives access', async () => {
    await ann.ok('people_invite', { email: CY.email, name: CY.name, role: 'view_only', emailCode: true });
    // The newest mail to her: the invitation (an earlier one confirmed her address).
    const invitation = () => delivered().split(`To: ${CY.email}`).at(-1) ?? '';
    await expect.poll(() => codeIn(invitation())).toBeDefined();
    const code = codeIn(invitation())!;
    expect(invitation()).toContain('choose Join with an invitation code… (in the company menu, or on the start screen), then enter this invitation code:');

    cy = await computerOf(CY);
    const key = await cy.ok<string>('account_key_fingerprint');
    await chooseInSwitcher(cy.page, 'Join with an invitation code…');
    const dialog = cy.page.locator('dialog.open-shared-dialog[open]');
    await dialog.getByLabel('Your invitation code').fill(code);
    await dialog.getByRole('button', { name: 'Join' }).click();
    await dialog
      .getByText(
        `You've joined ${COMPANY}. Waiting for ${ANN.name} to give you access: they check your key with you first, so they'll ask what Wendrosil shows as your key (below, and in Settings → You → Wendrosil account). We'll email you at ${CY.email} when it's ready, and it will be here to open.`,
      )
      .waitFor({ timeout: 30_000 });
    const keyLine = dialog.locator('.account-key-line');
    await keyLine.waitFor();
    expect(await keyLine.textContent()).toBe(`Your key: ${key}. Whoever gives you access to a shared company checks it against this.`);
    await saveScreenshot(cy.page, 'sharing-notes-joined-waiting');
    await dialog.getByRole('button', { name: 'Close' }).click();

    // The same key in her own settings.
    await settingsSection(cy.page, /^You/);
    const accountLine = cy.page.locator('.account-card .account-key-line');
    await accountLine.waitFor();
    expect(await accountLine.textContent()).toBe(`Your key: ${key}. Whoever gives you access to a shared company checks it against this.`);
    await saveScreenshot(cy.page, 'sharing-notes-account-key');

    // Ann's Home says someone waits for her.
    await ann.ok('sync_now');
    await ann.page.reload();
    await ann.page.waitForSelector('html[data-booted="1"]');
    const waiting = ann.page.locator('section.attention .attention-item', { hasText: `${CY.name} is waiting for you to give them access` });
    await waiting.waitFor({ timeout: 30_000 });
    expect(await waiting.locator('.attention-text').textContent()).toBe(`${CY.name} is waiting for you to give them access · check their key with them`);
    await saveScreenshot(ann.page, 'sharing-notes-home-waiting');
    await waiting.getByRole('button', { name: 'People' }).click();
    const row = ann.page.locator('.people-card li.person-row', { hasText: CY.email });
    await row.getByRole('button', { name: 'Check their key and give access…' }).click();
    expect(await row.locator('.key-check').textContent()).toContain(
      `Ask ${CY.name} what Wendrosil shows as their key (Settings → You → Wendrosil account, on their computer). It must be ${key}.`,
    );
    const readyBefore = server.mailsTo(CY.email).length;
    await row.getByRole('button', { name: 'It matches: give access' }).click();
    await row.locator('.key-hand-over').waitFor({ state: 'detached' });

    // The e-mail the join screen promised.
    await expect.poll(() => server.mailsTo(CY.email).length).toBe(readyBefore + 1);
    const ready = server.mailsTo(CY.email).at(-1)!;
    expect(ready).toContain(`Subject: ${COMPANY} is ready for you in Wendrosil`);
    expect(ready).toContain(`${ANN.name} gave you access to ${COMPANY} in Wendrosil.`);
    await openShared(cy);
    expect(await cy.ok<SyncStatus>('sync_now')).toMatchObject({ state: 'up_to_date', role: 'view_only' });
    // Home has nobody waiting any more.
    await ann.page.reload();
    await ann.page.waitForSelector('html[data-booted="1"]');
    await expect.poll(() => ann.page.locator('section.attention', { hasText: 'waiting for you to give them access' }).count()).toBe(0);
  });

  test("Bob's change to a tax ID is kept back on his computer, and Ann is told what and by whom", async () => {
    await ann.insert([{ table: 'payees', sql: "INSERT INTO payees (id, name, tax_id) VALUES ($1, 'Offline Supplies', '12-3456789')" }]);
    await syncAll();
    const [payee] = await bob.select("SELECT id FROM payees WHERE name = 'Offline Supplies'");
    await bob.ok('save_together', {
      writes: [{ sql: "UPDATE payees SET tax_id = '98-7654321', phone = '555-0100' WHERE id = $1", params: [payee.id] }],
    });
    await syncAll();
    for (const computer of [ann, bob, cy])
      expect(await computer.select('SELECT tax_id, phone FROM payees WHERE id = $1', [payee.id])).toEqual([{ tax_id: '12-3456789', phone: '555-0100' }]);
    const told = `${BOB.name} (${BOB.email}) isn't an owner or admin, so their change to the tax ID of Offline Supplies was kept back; the rest was applied.`;
    expect(await ann.notes()).toContain(told);
    expect(await cy.notes()).toContain(told);
    expect(await bob.notes()).toContain(
      "You aren't an owner or admin, so your change to the tax ID of Offline Supplies was kept back; the rest was saved. The owner and admins will see a note of it.",
    );
    await settingsSection(ann.page, /^People/);
    await ann.page.locator('.adjustments-card li.adjustment-row', { hasText: told }).waitFor();
    await saveScreenshot(ann.page, 'sharing-notes-kept-back');
  });

  test('invoice 7001 made on two computers while offline: renumbered once, and noted on every computer', async () => {
    await server.pause();
    for (const [computer, date] of [[ann, '2025-04-01'], [bob, '2025-04-02']] as const)
      await computer.insert([{ table: 'transactions', sql: "INSERT INTO transactions (id, kind, date, reference) VALUES ($1, 'invoice', $2, '7001')", params: [date] }]);
    await server.resume();
    await syncAll();
    for (const computer of [ann, bob, cy]) {
      const references = await computer.select("SELECT reference FROM transactions WHERE reference LIKE '7001%' ORDER BY reference");
      expect(references.map((row) => row.reference)).toEqual(['7001', '7001-2']);
      expect((await computer.notes()).filter((note) => note === 'reference "7001" was already used, so this one is "7001-2".')).toHaveLength(1);
    }
  });

  test('offline, Cy keeps the View only banner her books are read-only for', async () => {
    const banner = cy.page.locator('.view-only-banner');
    await banner.waitFor({ timeout: 30_000 });
    await server.pause();
    try {
      expect(await cy.ok<SyncStatus>('sync_now')).toMatchObject({ state: 'offline', role: 'view_only' });
      await cy.page.reload();
      await cy.page.waitForSelector('html[data-booted="1"]');
      await banner.waitFor();
      await saveScreenshot(cy.page, 'sharing-notes-offline-view-only');
    } finally {
      await server.resume();
    }
  });

  test('"Open a shared company…" on a computer that has the company offers the copy here, not a second download', async () => {
    await bob.ok('new_company_file', { path: `${bob.app.home}/Other.wendrosil`, name: 'Other books' });
    await bob.page.reload();
    await bob.page.waitForSelector('html[data-booted="1"]');
    await chooseInSwitcher(bob.page, 'Open a shared company…');
    const dialog = bob.page.locator('dialog.open-shared-dialog[open]');
    const row = dialog.locator('li.shared-company', { hasText: COMPANY });
    await row.getByRole('button', { name: 'Switch to it' }).waitFor();
    const devicesBefore = server.logged('POST', `/api/sync/${REF}/devices`);
    expect(await row.textContent()).toBe(`${COMPANY} · already on this computerSwitch to it`);
    await saveScreenshot(bob.page, 'sharing-notes-switch-to-copy');
    await row.getByRole('button', { name: 'Switch to it' }).click();
    await switcher(bob.page).filter({ hasText: COMPANY }).waitFor();
    const opened = await bob.ok<{ path: string }>('current_company');
    expect(opened.path).toMatch(new RegExp(`/Shared companies/${COMPANY}\\.wendrosil$`));
    // No second copy was downloaded, under no new computer number.
    expect(server.logged('POST', `/api/sync/${REF}/devices`)).toBe(devicesBefore);
    // The one open now is shown as such, with nothing to press.
    await chooseInSwitcher(bob.page, 'Open a shared company…');
    const again = bob.page.locator('dialog.open-shared-dialog[open] li.shared-company', { hasText: COMPANY });
    await expect.poll(() => again.textContent()).toBe(`${COMPANY} · open on this computer now`);
  });

  test("a new computer of Ann's opens no offer to protect the start company over the page before she opens the shared one", async () => {
    // As a person meets it: no offer made beforehand in this browser.
    const home = freshHome();
    const bus = startKeyringBus(home);
    const app = await onBus(bus.address, () => startApp(server.appArgs(), home));
    const browser = await launchBrowser(home);
    try {
      const page = await openPage(browser, app, { protectOffer: true });
      await page.waitForSelector('html[data-booted="1"]');
      const { ok } = bridgeCalls(() => app);
      await ok('account_sign_in', { email: ANN.email, password: ANN.password });
      await ok('finish_welcome');
      await page.reload();
      await page.waitForSelector('html[data-booted="1"]');
      // The banner still says the start company isn't encrypted; nothing opens over the page.
      await page.locator('.protection-banner').waitFor();
      await page.waitForTimeout(2_000);
      expect(await page.getByRole('heading', { name: 'Protect this company file' }).count()).toBe(0);
      await saveScreenshot(page, 'sharing-notes-new-computer-no-offer');
      await chooseInSwitcher(page, 'Open a shared company…');
      const row = page.locator('dialog.open-shared-dialog[open] li.shared-company', { hasText: COMPANY });
      await row.getByRole('button', { name: 'Open' }).click();
      await switcher(page).filter({ hasText: COMPANY }).waitFor({ timeout: 30_000 });
      await page.getByRole('button', { name: 'Sync: Up to date' }).waitFor({ timeout: 30_000 });
      expect(await page.getByRole('heading', { name: 'Protect this company file' }).count()).toBe(0);
    } finally {
      await browser.close();
      await app.stop();
      bus.stop();
    }
  });
});
