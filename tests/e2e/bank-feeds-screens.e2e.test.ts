import { mkdirSync, readFileSync, rmSync, writeFileSync, chmodSync } from 'node:fs';
import { join } from 'node:path';
import { beforeAll, describe, expect, test } from 'vitest';
import { bankRoutesStandIn } from './bankRoutes';
import { repoRoot, saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession } from './ledgerSession';

// A recording stand-in for the desktop's opener, first on the app's PATH:
// the bank's sign-in page must not open a real browser here.
const openerBin = join(repoRoot, 'test-results', 'bank-feeds-opener');
const opened = join(openerBin, 'opened.txt');
mkdirSync(openerBin, { recursive: true });
writeFileSync(join(openerBin, 'xdg-open'), `#!/bin/sh\nprintf '%s\\n' "$1" >> '${opened}'\n`);
chmodSync(join(openerBin, 'xdg-open'), 0o755);
process.env.PATH = `${openerBin}:${process.env.PATH}`;

const BANK = 41;
const bankAccounts = [
  { id: 'chk', name: 'Everyday Checking', mask: '1234', type: 'depository', balance_cents: 250_000, balance_at: new Date().toISOString() },
  { id: 'sav', name: 'Savings', mask: '5555', type: 'depository', balance_cents: 1_000_000, balance_at: null },
];
const connection = { id: BANK, institution: 'First Platypus Bank', needs_reconnect: false, last_synced_at: null, accounts: bankAccounts };

// Bank downloads as a new user meets them on the Banking screen: connecting
// a bank through its sign-in page, the feed's status in the heading,
// downloading, and disconnecting. The app is signed in to the real account
// server; a stand-in answers the bank routes.
describe('bank download screens, with a stand-in of the bank routes (no bank data service can run here)', () => {
  const server = bankRoutesStandIn();
  const s = ledgerSession(() => server.appArgs());
  const dialog = () => s.page.locator('dialog.bank-feeds-dialog[open]');
  let linkPolls = 0;
  let listed: (typeof connection)[] = [];

  server.answer('GET /api/bank/connections', () => ({ connections: listed }));
  server.answer('POST /api/bank/link', () => ({ url: 'https://bank-sign-in.example/link/lt-1', link_token: 'lt-1' }));
  server.answer('GET /api/bank/link/lt-1', () => {
    linkPolls += 1;
    if (linkPolls < 2) return { status: 'pending' };
    listed = [connection];
    return { status: 'connected', connections: [connection] };
  });
  server.answer(`POST /api/bank/connections/${BANK}/sync`, () => ({
    accounts: bankAccounts,
    added: [
      { id: 't1', account_id: 'chk', date: '2026-03-02', amount_cents: -4_200, description: 'ACH PAYMENT; Merchant name: Acme Card', account_owner: null, merchant: 'Acme', check_number: null, pending: false },
      { id: 't2', account_id: 'chk', date: '2026-03-03', amount_cents: -900, description: 'CORNER CAFE', account_owner: null, merchant: null, check_number: null, pending: true },
    ],
    modified: [],
    removed: [],
    cursor: 'c1',
  }));
  server.answer(`DELETE /api/bank/connections/${BANK}`, () => ({ status: 204 }));

  beforeAll(async () => {
    rmSync(opened, { force: true });
    const account = { email: 'ann@example.com', password: 'correct horse battery', code: null, inviteCode: null };
    const signUp = await s.app.call('account_sign_in', { ...account, name: 'Ann Example', termsVersion: '2026-12-08', emailCode: null });
    expect(signUp.body).toBe('[email-code] Enter the code we emailed you.');
    await s.ok('account_sign_in', { ...account, name: null, termsVersion: null, emailCode: server.latestEmailCode() });
    const id = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    await s.write({ sql: "INSERT INTO accounts (id, code, name, type, subtype, detail, account_last4) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking', '1234')", params: [id] });
    await s.write({ sql: "INSERT OR REPLACE INTO settings (key, value) VALUES ('books_start', '2026-01-01')" });
    await s.page.reload();
    await s.page.waitForSelector('html[data-booted="1"]');
  }, 90_000);

  test('connecting needs two-step sign-in; then the bank signs in in the browser and its account with the same last digits is linked', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await s.go('Banking', 'Books');
    const connect = page.locator('.page-header').getByRole('button', { name: 'Connect a bank…' });
    await connect.click();
    await dialog().getByText("Connecting a bank needs two-step sign-in on your Wendrosil account, so your password alone can't reach your bank data.").waitFor();
    await dialog().getByText(/^No banks connected yet\. Plaid's sign-in page opens in your browser/).waitFor();
    await saveScreenshot(page, 'bank-feeds-two-step-off');
    // "Turn it on…" opens the account's two-step set-up over the dialog.
    await dialog().getByRole('button', { name: 'Turn it on…' }).click();
    const twoStep = page.locator('form.account-form').filter({ hasText: 'Turn on two-step sign-in' });
    await twoStep.getByLabel('Your Wendrosil password').waitFor();
    await saveScreenshot(page, 'bank-feeds-turn-on-two-step');
    await twoStep.getByRole('button', { name: 'Cancel' }).click();
    await twoStep.waitFor({ state: 'detached' });
    await dialog().getByRole('button', { name: 'Done' }).click();

    server.twoStepOn = true;
    await connect.click();
    await dialog().getByRole('button', { name: 'Connect a bank…' }).click();
    await dialog().getByText("Finish signing in to your bank in the browser window that opened. This updates on its own when you're done.").waitFor();
    await saveScreenshot(page, 'bank-feeds-waiting');
    expect(server.sent('/api/bank/link').map((r) => [r.method, r.path, r.body])[0]).toEqual(['POST', '/api/bank/link', { days: expect.any(Number) }]);
    await expect.poll(() => (readFileSync(opened, 'utf8').trim())).toBe('https://bank-sign-in.example/link/lt-1');

    await dialog().getByText("Connected First Platypus Bank. Choose where each account's lines go, then Download now.").waitFor({ timeout: 20_000 });
    expect(server.sent('/api/bank/link/lt-1')[0].path).toMatch(/^\/api\/bank\/link\/lt-1\?company_ref=[0-9a-f-]{36}$/);
    const bank = dialog().getByRole('region', { name: 'First Platypus Bank' });
    await bank.getByText('Everyday Checking ••1234').waitFor();
    await expect.poll(() => bank.getByLabel('Goes to, for Everyday Checking').inputValue()).toMatch(/Checking/);
    await bank.getByText('Savings ••5555').waitFor();
    await bank.getByText('Not synced').waitFor();
    await saveScreenshot(page, 'bank-feeds-connected');
    // Choices are saved as they are made: a start date typed here is kept,
    // and closing asks nothing.
    const start = bank.getByLabel('Starting, for Everyday Checking');
    await start.fill('02/01/2026');
    await start.press('Tab');
    await expect.poll(async () => (await s.select("SELECT start_date FROM bank_feed_accounts WHERE provider_account_id = 'chk'"))[0].start_date).toBe('2026-02-01');
    expect(await s.select('SELECT provider_account_id, account_id IS NOT NULL AS linked, start_date FROM bank_feed_accounts ORDER BY provider_account_id')).toEqual([
      { provider_account_id: 'chk', linked: 1, start_date: '2026-02-01' },
      { provider_account_id: 'sav', linked: 0, start_date: null },
    ]);
  });

  test('Download now brings the posted line; the heading then shows the feed', async () => {
    const { page } = s;
    await dialog().getByRole('button', { name: 'Download now' }).click();
    await page.getByText('Downloaded 1 new transaction to review.').waitFor();
    await dialog().getByRole('button', { name: 'Done' }).click();
    const sync = page.locator('.page-header').getByRole('button', { name: 'Sync', exact: true });
    await sync.waitFor();
    await page.locator('.page-header').getByText(/^Synced today \d{1,2}:\d\d [AP]M$/).waitFor();
    expect(await sync.getAttribute('title')).toMatch(/^Download from First Platypus Bank\. Last: today \d{1,2}:\d\d [AP]M\.$/);
    await page.getByText('Acme Card · ACH PAYMENT').first().waitFor();
    await saveScreenshot(page, 'bank-feeds-synced');

    await sync.click();
    await page.getByText('No new transactions.').waitFor();
  });

  test('a feed last downloaded more than six hours ago downloads on its own when Banking first shows', async () => {
    const { page } = s;
    const syncs = () => server.sent(`/api/bank/connections/${BANK}/sync`).length;
    const before = syncs();
    await s.write({ sql: 'UPDATE bank_feeds SET last_synced_at = $1', params: [new Date(Date.now() - 7 * 3_600_000).toISOString()] });
    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    await s.go('Banking', 'Books');
    await page.getByText('No new transactions.').waitFor();
    expect(syncs()).toBe(before + 1);
    // Fresh now: going away and back downloads nothing more.
    await s.go('Journal', 'Books');
    await s.go('Banking', 'Books');
    await page.locator('.page-header').getByText(/^Synced today /).waitFor();
    expect(syncs()).toBe(before + 1);
  });

  test('a bank that wants its sign-in again offers Reconnect; leaving the bank page tells so', async () => {
    const { page } = s;
    listed = [{ ...connection, needs_reconnect: true }];
    server.answer('GET /api/bank/link/lt-2', () => ({ status: 'exited' }));
    server.answer('POST /api/bank/link', () => ({ url: 'https://bank-sign-in.example/link/lt-2', link_token: 'lt-2' }));
    await page.locator('.page-header').getByRole('button', { name: 'More banking actions' }).click();
    await page.getByRole('menuitem', { name: 'Manage connections…' }).click();
    const bank = dialog().getByRole('region', { name: 'First Platypus Bank' });
    await bank.getByText('The bank wants you to sign in again before downloads continue.').waitFor();
    await saveScreenshot(page, 'bank-feeds-reconnect');
    await bank.getByRole('button', { name: 'Reconnect' }).click();
    await dialog().getByText('Connecting was cancelled.').waitFor({ timeout: 20_000 });
    expect(server.sent('/api/bank/link').filter((r) => r.method === 'POST').at(-1)?.body).toEqual({ reconnect_id: BANK });
    listed = [connection];
    await dialog().getByRole('button', { name: 'Done' }).click();
  });

  test('signed out, Sync says so and opens the dialog, which signs in', async () => {
    const { page } = s;
    await s.ok('account_sign_out');
    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    await s.go('Banking', 'Books');
    const sync = page.locator('.page-header').getByRole('button', { name: 'Sync', exact: true });
    await expect.poll(() => sync.getAttribute('title')).toBe('Signed out: sign in to download from First Platypus Bank.');
    await sync.click();
    await dialog().getByText('Sign in to your Wendrosil account to connect a bank.').waitFor();
    expect(await dialog().getByRole('button', { name: 'Download now' }).count()).toBe(0);
    await dialog().getByRole('button', { name: 'Sign in…' }).click();
    const signIn = page.locator('dialog[open]', { has: page.getByRole('heading', { name: 'Sign in to your Wendrosil account' }) });
    await signIn.getByLabel('Email').fill('ann@example.com');
    await signIn.locator('input[type="password"]').fill('correct horse battery');
    await signIn.getByRole('button', { name: 'Sign in', exact: true }).click();
    await signIn.waitFor({ state: 'detached' });
    await dialog().getByRole('button', { name: 'Download now' }).waitFor();
    await dialog().getByRole('button', { name: 'Done' }).click();
    await expect.poll(() => sync.getAttribute('title')).toMatch(/^Download from First Platypus Bank\. Last: today /);
  });

  test('disconnecting asks first, tells the server, and forgets the bank here; its lines stay', async () => {
    const { page } = s;
    await page.locator('.page-header').getByRole('button', { name: 'More banking actions' }).click();
    await page.getByRole('menuitem', { name: 'Manage connections…' }).click();
    const bank = dialog().getByRole('region', { name: 'First Platypus Bank' });
    await bank.getByText(/^last downloaded today /).waitFor();
    await bank.getByRole('button', { name: 'Disconnect…' }).click();
    const confirm = page.locator('dialog.confirm-dialog[open]');
    await confirm.getByText('Downloads stop for every company file that uses it, and Plaid stops charging for it. Lines already downloaded stay in your books.').waitFor();
    await saveScreenshot(page, 'bank-feeds-disconnect');
    listed = [];
    await confirm.getByRole('button', { name: 'Disconnect', exact: true }).click();
    await dialog().getByText('Disconnected First Platypus Bank.').waitFor();
    expect(server.sent(`/api/bank/connections/${BANK}`).filter((r) => r.method === 'DELETE')).toHaveLength(1);
    expect(await s.select('SELECT (SELECT COUNT(*) FROM bank_feeds) AS feeds, (SELECT COUNT(*) FROM bank_feed_accounts) AS accounts, (SELECT COUNT(*) FROM bank_lines) AS lines')).toEqual([
      { feeds: 0, accounts: 0, lines: 1 },
    ]);
    await dialog().getByRole('button', { name: 'Done' }).click();
    await page.locator('.page-header').getByRole('button', { name: 'Connect a bank…' }).waitFor();
  });
});
