import { describe, expect, test } from 'vitest';
import { accountServerProcess } from './accountServerProcess';
import { dismissWelcome, ledgerSession } from './ledgerSession';
import { PROCESSOR_KEY, processorStandIn } from './processorStandIn';

const COMPANY_REF = '0f6e2b8c-1d7a-4c55-a0d4-6b1f9e3c2a10';

// The Banking screen's Sync of the online payments, against the account
// server itself and a stand-in of the card processor behind it: Stripe holds
// 250.00 that the books don't show, so after the download the screen offers
// it as the opening balance.
describe("Banking's Sync of the online payments", () => {
  const processor = processorStandIn();
  const server = accountServerProcess(() => ({ processor: { url: processor.url, key: PROCESSOR_KEY } }));
  const s = ledgerSession(() => server.appArgs());

  test('a sync with nothing new offers what Stripe holds as the opening balance, and records it', async () => {
    await dismissWelcome(s.page);
    const token = await server.signUp('ann@example.com', 'correct horse battery', 'Ann Example');
    await s.ok('account_sign_in', { email: 'ann@example.com', password: 'correct horse battery' });
    // Connected, and set up at the processor: no activity, 200.00 available and 50.00 pending.
    expect((await server.request('POST', '/api/stripe/connect', { company_ref: COMPANY_REF }, token)).status).toBe(200);
    processor.setUp();
    processor.transactions = [];
    processor.balance = { object: 'balance', available: [{ amount: 20_000, currency: 'usd' }], pending: [{ amount: 5_000, currency: 'usd' }] };
    processor.payouts = { object: 'list', data: [], has_more: false };
    const status = await server.request('GET', `/api/stripe/status?company_ref=${COMPANY_REF}`, undefined, token);
    const connectedAt = Number(status.body?.connected_at);
    const [clearing, fees] = [(await s.ok('new_row_id', { table: 'accounts' })) as number, (await s.ok('new_row_id', { table: 'accounts' })) as number];
    await s.write(
      { sql: "INSERT INTO accounts (id, name, type, subtype, detail) VALUES ($1, 'Stripe', 'asset', 'bank', 'payment_processor')", params: [clearing] },
      { sql: "INSERT INTO accounts (id, name, type) VALUES ($1, 'Stripe fees', 'expense')", params: [fees] },
      { sql: "INSERT INTO settings (key, value) VALUES ('company_ref', $3), ('stripe_connected', '1'), ('stripe_account', $1), ('stripe_fee_account', $2)", params: [String(clearing), String(fees), COMPANY_REF] },
    );

    await s.go('Banking', 'Books');
    // Signed in with Stripe connected, the control downloads on its own the
    // first time it shows in this run of the application.
    const sync = s.page.getByRole('button', { name: 'Sync', exact: true });
    await s.page.getByText('No new transactions.').waitFor();
    await s.page.getByText(/^Synced today /).waitFor();
    expect(server.logged('POST', '/api/stripe/activity')).toBe(1);
    await expect.poll(() => sync.getAttribute('title')).toMatch(/^Download from Stripe\. Last: today \d{1,2}:\d\d [AP]M\.$/);
    // Coming back to the screen doesn't download again so soon; Sync does.
    await s.go('Journal', 'Books');
    await s.go('Banking', 'Books');
    await sync.waitFor();
    expect(server.logged('POST', '/api/stripe/activity')).toBe(1);
    await sync.click();
    await expect.poll(() => server.logged('POST', '/api/stripe/activity')).toBe(2);

    await s.page.getByRole('button', { name: 'Record 250.00 as the opening balance' }).click();
    await s.page.getByText("Recorded 250.00 as Stripe's opening balance.").waitFor();
    const connectedOn = new Date(connectedAt * 1000);
    const date = `${connectedOn.getFullYear()}-${String(connectedOn.getMonth() + 1).padStart(2, '0')}-${String(connectedOn.getDate()).padStart(2, '0')}`;
    expect(await s.select("SELECT t.date, t.memo, s.account_id, s.amount FROM transactions t JOIN splits s ON s.transaction_id = t.id WHERE t.memo = 'Opening balance: Stripe' AND s.account_id = $1", [clearing])).toEqual([
      { date, memo: 'Opening balance: Stripe', account_id: clearing, amount: 25_000 },
    ]);
    expect(server.logged('POST', '/api/stripe/activity')).toBe(2);
  });
});
