// Settings → Online payments against the account server and the card
// processor's stand-in: connecting first asks for two-step sign-in; once
// connected, each switch and the payout account save at once with their
// toast, and Stripe's balance is set against the books.
import { describe, expect, test } from 'vitest';
import { accountServerProcess } from './accountServerProcess';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession } from './ledgerSession';
import { PROCESSOR_KEY, processorStandIn } from './processorStandIn';

const COMPANY_REF = '4b7d9a2e-5c1f-4e83-9a6b-2d8c0f1e3a57';

describe('Settings → Online payments', () => {
  const processor = processorStandIn();
  const server = accountServerProcess(() => ({ processor: { url: processor.url, key: PROCESSOR_KEY } }));
  const s = ledgerSession(() => server.appArgs());
  const setting = async (key: string) =>
    ((await s.select('SELECT value FROM settings WHERE key = $1', [key]))[0]?.value as string | undefined) ?? null;
  const openPayments = async () => {
    await s.page.locator('button[title="Switch company or open settings"]').click();
    await s.page.getByRole('menuitem', { name: 'Company settings…' }).click();
    await s.page.getByRole('navigation', { name: 'Settings sections' }).getByRole('button', { name: /^Online payments/ }).click();
  };
  let token = '';

  test('Connect with two-step sign-in off opens its set-up instead of the browser', async () => {
    const { page } = s;
    await dismissWelcome(page);
    token = await server.signUp('ann@example.com', 'correct horse battery', 'Ann Example');
    await s.ok('account_sign_in', { email: 'ann@example.com', password: 'correct horse battery' });
    await s.write({ sql: "INSERT INTO settings (key, value) VALUES ('company_ref', $1)", params: [COMPANY_REF] });
    await openPayments();
    await page.getByRole('button', { name: 'Connect Stripe…' }).click();
    const dialog = page.locator('dialog[open]', { hasText: 'Wendrosil account' });
    await dialog.getByText('Turn on two-step sign-in').waitFor();
    expect(server.logged('POST', '/api/stripe/connect')).toBe(0);
    await saveScreenshot(page, 'settings-payments-two-step');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
    await dialog.waitFor({ state: 'detached' });
    // Still off: nothing was started.
    await page.getByRole('button', { name: 'Connect Stripe…' }).waitFor();
    expect(server.logged('POST', '/api/stripe/connect')).toBe(0);
  });

  test('connected: the switches and the payout account save at once; the balance is set against the books', async () => {
    const { page } = s;
    expect((await server.request('POST', '/api/stripe/connect', { company_ref: COMPANY_REF }, token)).status).toBe(200);
    processor.setUp();
    processor.transactions = [];
    processor.balance = { object: 'balance', available: [{ amount: 20_000, currency: 'usd' }], pending: [{ amount: 5_000, currency: 'usd' }] };
    processor.payouts = { object: 'list', data: [], has_more: false };
    const checking = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    await s.write({ sql: "INSERT INTO accounts (id, name, type, subtype, detail) VALUES ($1, 'Main Checking', 'asset', 'bank', 'checking')", params: [checking] });
    // Opening the panel learns of the connection (and sets up its accounts);
    // the Banking screen then downloads Stripe's activity and balance.
    await page.reload();
    await page.waitForSelector('html[data-booted="1"]');
    await openPayments();
    await page.getByText('Connected to').waitFor();
    expect(await setting('stripe_connected')).toBe('1');
    await s.go('Banking', 'Books');
    await page.getByText(/^Synced today /).waitFor();

    await openPayments();
    await page.getByText('Connected to').waitFor();
    const card = page.getByRole('switch', { name: 'Card' });
    expect(await card.getAttribute('aria-checked')).toBe('true');
    await card.click();
    await page.locator('.toast-message').getByText('Saved card payments.', { exact: true }).waitFor();
    expect(await setting('stripe_card')).toBe('0');
    await page.getByRole('switch', { name: 'QR code on PDFs and printed invoices' }).click();
    await page.locator('.toast-message').getByText('Saved the QR code.', { exact: true }).waitFor();
    expect(await setting('stripe_qr')).toBe('1');

    await page.getByRole('combobox', { name: 'Payouts go to' }).click();
    await page.getByRole('option', { name: /Main Checking/ }).click();
    await page.locator('.toast-message').getByText('Saved payout account.', { exact: true }).waitFor();
    expect(await setting('stripe_payout_account')).toBe(String(checking));

    await page.getByText('250.00').first().waitFor();
    await saveScreenshot(page, 'settings-payments-connected');
    await page.getByRole('button', { name: 'Add 250.00 as starting balance' }).click();
    await page.locator('.toast-message').getByText("Saved Stripe's starting balance.", { exact: true }).waitFor();
    expect(await s.select("SELECT COUNT(*) AS n FROM transactions WHERE memo = 'Opening balance: Stripe'")).toEqual([{ n: 1 }]);
  });
});
