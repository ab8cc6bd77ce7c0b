import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { newRowId } from '../../src/db';
import { ImportFailed, runImport } from '../../src/imports/importRun';
import { replaceTransactions } from '../../src/ledger';
import { bridgeCalls, startApp, type RunningApp } from './harness';
import { pageCodeTalksTo } from './pageOnApp';
import { STARTER } from './ledgerSession';

// The moving-in importers' data code against a fresh company in the real back
// end: what a run adds stays only when the whole run is saved.
describe('moving-in imports', () => {
  let app: RunningApp;
  let db: string;
  const { ok } = bridgeCalls(() => app);
  const select = async <T = Record<string, unknown>>(query: string, values: unknown[] = []) =>
    (await ok('plugin:sql|select', { db, query, values })) as T[];
  const count = async (table: string) => (await select<{ n: number }>(`SELECT COUNT(*) AS n FROM ${table}`))[0].n;

  beforeAll(async () => {
    app = await startApp();
    db = ((await app.call('current_company')).body as { url: string }).url;
    pageCodeTalksTo(app);
  }, 60_000);
  afterAll(async () => {
    await app?.stop();
  });

  test('a run whose transactions are refused takes back the accounts, payees and roles it added', async () => {
    const existing = await newRowId('payees');
    await ok('save_together', { writes: [
      { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Kept Vendor', 0)", params: [existing] },
      { sql: "INSERT INTO settings (key, value) VALUES ('closing_date', '2020-12-31')", params: [] },
    ] });
    const before = { accounts: await count('accounts'), payees: await count('payees'), txns: await count('transactions') };
    const failure = await runImport(async (run) => {
      const account = await newRowId('accounts');
      run.add('accounts', account, { sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, '6990', 'Added by import', 'expense')", params: [account] });
      const payee = await newRowId('payees');
      run.add('payees', payee, { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'New Customer', 1)", params: [payee] });
      run.change(
        { sql: 'UPDATE payees SET is_customer = 1 WHERE id = $1', params: [existing] },
        { sql: 'UPDATE payees SET is_customer = 0 WHERE id = $1', params: [existing] },
      );
      await run.flush();
      expect(await count('accounts')).toBe(before.accounts + 1);
      // Dated inside the closed period, so the back end refuses the batch.
      await replaceTransactions([], [
        { kind: 'journal', date: '2025-01-02', splits: [{ accountId: account, amount: 100 }, { accountId: STARTER.sales, amount: -100 }] },
        { kind: 'journal', date: '2020-06-01', splits: [{ accountId: account, amount: 100 }, { accountId: STARTER.sales, amount: -100 }] },
      ]);
    }).catch((e: unknown) => e);
    expect(failure).toBeInstanceOf(ImportFailed);
    expect((failure as ImportFailed).nothingChanged).toBe(true);
    expect((failure as ImportFailed).message).toMatch(/^Nothing was changed: /);
    expect({ accounts: await count('accounts'), payees: await count('payees'), txns: await count('transactions') }).toEqual(before);
    expect(await select('SELECT is_customer FROM payees WHERE id = $1', [existing])).toEqual([{ is_customer: 0 }]);
    expect(await select("SELECT COUNT(*) AS n FROM accounts WHERE name = 'Added by import'")).toEqual([{ n: 0 }]);
    await ok('save_together', { writes: [{ sql: "DELETE FROM settings WHERE key = 'closing_date'", params: [] }] });
  });
});
