import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import {
  linkFeedAccount, loadBankFeeds, removeBankFeed, resetFeedCursor, saveBankFeedConnection, syncAllFeeds, syncBankFeed,
} from '../../src/ledger';
import { bankRoutesStandIn } from './bankRoutes';
import { bridgeCalls, startApp, type RunningApp } from './harness';
import { pageCodeTalksTo } from './pageOnApp';

// Bank downloads on a real company file: the ledger's bank feed code runs
// against the application in browser mode, signed in to the real account
// server; a stand-in answers the bank routes the real server can't.
const BANK = 41;
const REF = 'ref-of-this-company';

interface Txn {
  id: string;
  account_id: string;
  date: string;
  amount_cents: number;
  description: string;
  account_owner?: string | null;
  merchant?: string | null;
  check_number?: string | null;
  pending?: boolean;
}

const txn = (t: Txn) => ({ account_owner: null, merchant: null, check_number: null, pending: false, ...t });
const bankAccounts = [
  { id: 'chk', name: 'Everyday Checking', mask: '1234', type: 'depository', balance_cents: 250_000, balance_at: '2026-03-20T15:00:00Z' },
  { id: 'card', name: 'Rewards Card', mask: '9876', type: 'credit', balance_cents: 12_345, balance_at: null },
];

describe('bank downloads against a stand-in of the bank routes (no bank data service can run here)', () => {
  const server = bankRoutesStandIn();
  let app: RunningApp;
  let db = '';
  const { ok } = bridgeCalls(() => app);
  const select = async (query: string, values: unknown[] = []) => (await ok('plugin:sql|select', { db, query, values })) as Record<string, unknown>[];
  const write = (...writes: { sql: string; params?: unknown[] }[]) => ok('save_together', { writes: writes.map((w) => ({ sql: w.sql, params: w.params ?? [] })) });
  const ids = { checking: 0, card: 0 };
  // The sync answers by the cursor the request sends; each test scripts them.
  let answers = new Map<string | null, unknown>();

  const syncAll = async () => {
    const { feeds, feedAccounts } = await loadBankFeeds();
    return syncAllFeeds(feeds, feedAccounts, null, REF);
  };
  const feedRow = async () => (await select('SELECT cursor, last_synced_at FROM bank_feeds WHERE connection_id = $1', [BANK]))[0];
  const lines = (accountId: number) =>
    select('SELECT external_id, date, amount, description, memo, payee_hint, check_number, status FROM bank_lines WHERE account_id = $1 ORDER BY external_id', [accountId]);

  server.answer(`POST /api/bank/connections/${BANK}/sync`, (request) => {
    const cursor = (request.body?.cursor ?? null) as string | null;
    return answers.get(cursor) ?? { status: 500, body: { message: 'No answer scripted for that cursor.' } };
  });

  beforeAll(async () => {
    app = await startApp(server.appArgs());
    pageCodeTalksTo(app);
    db = ((await ok('current_company')) as { url: string }).url;

    // Sign up on the real server: the first sign-in needs the e-mailed code.
    const account = { email: 'ann@example.com', password: 'correct horse battery', code: null, inviteCode: null };
    const signUp = await app.call('account_sign_in', { ...account, name: 'Ann Example', termsVersion: '2026-12-08', emailCode: null });
    expect(signUp.body).toBe('[email-code] Enter the code we emailed you.');
    await ok('account_sign_in', { ...account, name: null, termsVersion: null, emailCode: server.latestEmailCode() });

    ids.checking = (await ok('new_row_id', { table: 'accounts' })) as number;
    ids.card = (await ok('new_row_id', { table: 'accounts' })) as number;
    await write(
      { sql: "INSERT INTO accounts (id, name, type, subtype, detail) VALUES ($1, 'Checking', 'asset', 'bank', 'checking')", params: [ids.checking] },
      { sql: "INSERT INTO accounts (id, name, type, subtype, detail) VALUES ($1, 'Card', 'liability', 'credit_card', 'credit_card')", params: [ids.card] },
    );
    await saveBankFeedConnection({ id: BANK, institution: 'First Platypus Bank', accounts: bankAccounts });
    await linkFeedAccount('chk', ids.checking, '2026-03-01');
  }, 90_000);
  afterAll(() => app?.stop());

  test('a download stores posted lines from the start date, applies changes and withdrawals, and moves the cursor', async () => {
    // Linking filled the account's empty last digits from the mask.
    expect(await select('SELECT account_last4 FROM accounts WHERE id = $1', [ids.checking])).toEqual([{ account_last4: '1234' }]);
    answers = new Map<string | null, unknown>([
      [null, {
        accounts: bankAccounts,
        added: [
          txn({ id: 'mod', account_id: 'chk', date: '2026-03-02', amount_cents: -1_000, description: 'CAFE' }),
          txn({ id: 'gone', account_id: 'chk', date: '2026-03-03', amount_cents: -2_000, description: 'SHOP' }),
          txn({ id: 'done', account_id: 'chk', date: '2026-03-04', amount_cents: -3_000, description: 'RENT' }),
        ],
        modified: [],
        removed: [],
        cursor: 'c1',
      }],
    ]);
    expect(await syncAll()).toBe('Downloaded 3 new transactions to review.');
    expect(server.sent(`/api/bank/connections/${BANK}/sync`).map((r) => r.body)).toEqual([{ cursor: null, company_ref: REF }]);
    // The user handles one of them before the next download.
    await write({ sql: "UPDATE bank_lines SET status = 'excluded' WHERE external_id = 'plaid:done'" });

    answers.set('c1', {
      accounts: bankAccounts,
      added: [
        txn({ id: 'pend', account_id: 'chk', date: '2026-03-05', amount_cents: -400, description: 'PENDING', pending: true }),
        txn({ id: 'early', account_id: 'chk', date: '2026-02-27', amount_cents: -500, description: 'BEFORE THE START' }),
        txn({ id: 'new', account_id: 'chk', date: '2026-03-06', amount_cents: -4_200, description: 'ACH PAYMENT; Merchant name: Acme Card', account_owner: ' Ann ', merchant: 'Acme', check_number: '1001' }),
        // The card isn't linked: its lines aren't downloaded.
        txn({ id: 'card1', account_id: 'card', date: '2026-03-06', amount_cents: -999, description: 'FUEL' }),
      ],
      modified: [
        txn({ id: 'mod', account_id: 'chk', date: '2026-03-03', amount_cents: -1_100, description: 'CAFE; Merchant name: Bean Bar' }),
        txn({ id: 'done', account_id: 'chk', date: '2026-03-05', amount_cents: -3_100, description: 'RENT CHANGED' }),
      ],
      removed: ['gone'],
      cursor: 'c2',
    });
    expect(await syncAll()).toBe('Downloaded 1 new transaction to review.');
    expect(await lines(ids.checking)).toEqual([
      { external_id: 'plaid:done', date: '2026-03-04', amount: -3_000, description: 'RENT', memo: null, payee_hint: null, check_number: null, status: 'excluded' },
      { external_id: 'plaid:mod', date: '2026-03-03', amount: -1_100, description: 'CAFE; Merchant name: Bean Bar', memo: null, payee_hint: null, check_number: null, status: 'new' },
      { external_id: 'plaid:new', date: '2026-03-06', amount: -4_200, description: 'Acme Card · ACH PAYMENT', memo: 'Ann', payee_hint: 'Acme', check_number: '1001', status: 'new' },
    ]);
    expect(await lines(ids.card)).toEqual([]);
    const row = await feedRow();
    expect(row.cursor).toBe('c2');
    expect(Date.now() - Date.parse(String(row.last_synced_at))).toBeLessThan(60_000);
    expect(await select('SELECT account_id, amount, as_of, source FROM bank_balances ORDER BY account_id')).toEqual([
      { account_id: ids.checking, amount: 250_000, as_of: '2026-03-20', source: 'download' },
    ]);
    expect(await select("SELECT file_name, line_count FROM bank_imports WHERE file_name LIKE '%download' ORDER BY id")).toEqual([
      { file_name: 'First Platypus Bank download', line_count: 3 },
      { file_name: 'First Platypus Bank download', line_count: 1 },
    ]);

    // The same cursor again: the bank repeats itself and nothing is added.
    answers.set('c2', { accounts: bankAccounts, added: [txn({ id: 'new', account_id: 'chk', date: '2026-03-06', amount_cents: -4_200, description: 'ACH PAYMENT' })], modified: [], removed: [], cursor: 'c2' });
    expect(await syncAll()).toBe('No new transactions.');
    await resetFeedCursor(BANK);
    answers.set(null, answers.get('c2'));
    expect(await syncAll()).toBe('No new transactions.');
    expect((await feedRow()).cursor).toBe('c2');
  });

  test("a server's refusal is told and keeps the cursor and the time of the last download", async () => {
    const before = await feedRow();
    answers.set('c2', { status: 503, body: { message: 'The bank is not answering right now.' } });
    expect(await syncAll()).toBe('No new transactions. First Platypus Bank: The bank is not answering right now.');
    expect(await feedRow()).toEqual(before);
  });

  test('a download that fails part-way stores nothing and counts nothing; the next one brings every line', async () => {
    await linkFeedAccount('card', ids.card, null);
    // Relinking read everything again from the start.
    expect((await feedRow()).cursor).toBeNull();
    const good = txn({ id: 'chk2', account_id: 'chk', date: '2026-03-10', amount_cents: -700, description: 'LUNCH' });
    answers.set(null, {
      accounts: bankAccounts,
      added: [good, txn({ id: 'card2', account_id: 'card', date: '2026-02-30', amount_cents: -800, description: 'FUEL' })],
      modified: [],
      removed: [],
      cursor: 'c3',
    });
    const message = await syncAll();
    expect(await select("SELECT COUNT(*) AS n FROM bank_lines WHERE external_id IN ('plaid:chk2', 'plaid:card2')")).toEqual([{ n: 0 }]);
    expect(message).toBe(
      'No new transactions. First Platypus Bank: The bank sent a transaction with an impossible date (2026-02-30), so nothing was downloaded.',
    );
    expect(await select('SELECT COUNT(*) AS n FROM bank_balances WHERE account_id = $1', [ids.card])).toEqual([{ n: 0 }]);
    expect((await feedRow()).cursor).toBeNull();

    answers.set(null, {
      accounts: bankAccounts,
      added: [good, txn({ id: 'card2', account_id: 'card', date: '2026-02-28', amount_cents: -800, description: 'FUEL' })],
      modified: [],
      removed: [],
      cursor: 'c3',
    });
    expect(await syncAll()).toBe('Downloaded 2 new transactions to review.');
    expect((await feedRow()).cursor).toBe('c3');
    // A card's balance is owed: the bank's 123.45 is -123.45 in the books.
    expect(await select('SELECT amount FROM bank_balances WHERE account_id = $1', [ids.card])).toEqual([{ amount: -12_345 }]);
  });

  test('linking a books account that another bank account already feeds is refused', async () => {
    await expect(linkFeedAccount('card', ids.checking, null)).rejects.toThrow('Another bank account already downloads into that account.');
  });

  test('removing a feed removes its bank accounts with it; downloaded lines stay', async () => {
    const waiting = await select('SELECT COUNT(*) AS n FROM bank_lines');
    await removeBankFeed(BANK);
    expect(await select('SELECT COUNT(*) AS n FROM bank_feeds')).toEqual([{ n: 0 }]);
    expect(await select('SELECT COUNT(*) AS n FROM bank_feed_accounts')).toEqual([{ n: 0 }]);
    expect(await select('SELECT COUNT(*) AS n FROM bank_lines')).toEqual(waiting);
    await expect(syncBankFeed(BANK, REF)).rejects.toThrow("That bank isn't set up in this company file.");
  });
});
