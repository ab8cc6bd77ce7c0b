import type { Locator } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';
import { xlsxWorkbook } from './xlsxFile';

const UTILITIES = 19;

// A June statement saved from the bank's site as an Excel workbook.
const JUNE = xlsxWorkbook('Statement', [
  ['Date', 'Description', 'Amount'],
  ['2025-06-02', 'CAFE LUNA', -20],
  ['2025-06-02', 'CAFE LUNA', -20],
  ['2025-06-05', 'MONTHLY SERVICE CHARGE', -7],
  ['2025-06-06', 'PAPER DEPOT 5521', -82.15],
  ['2025-06-10', 'DEPOSIT', 500],
]);

// Bank-line rules, posting and matching on the Banking page: a workbook
// statement whose service charge an auto-add rule posts by itself, whose
// two card lines of one day match one expense, whose deposit matches two
// customer payments, and whose supplier line takes its rule's category.
describe('bank rules, posting and matching', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};
  const row = (description: string): Locator => s.page.locator('tr.bank-line', { has: s.page.getByLabel(`Select ${description}`, { exact: true }) });
  const toast = (text: string | RegExp) => s.page.locator('.toast-message', { hasText: text }).first().waitFor();
  const lines = (description: string) => s.select('SELECT status, transaction_id FROM bank_lines WHERE description = $1 ORDER BY id', [description]);

  test('an Excel statement imports; the auto-add rule posts the service charge by itself', async () => {
    const { page } = s;
    await dismissWelcome(page);
    ids.checking = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    await s.write({ sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')", params: [ids.checking] });
    ids.acme = (await s.ok('new_row_id', { table: 'payees' })) as number;
    await s.write({ sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Acme Co', 1)", params: [ids.acme] });
    // Two customer payments already recorded into Checking, and the card charge.
    for (const [reference, cents] of [['1001', 30000], ['1002', 20000]] as const) {
      const invoice = await s.save({
        kind: 'invoice', date: '2025-05-20', reference, payeeId: ids.acme,
        splits: [{ accountId: STARTER.receivable, amount: cents }, { accountId: STARTER.sales, amount: -cents }],
      });
      ids[`payment${reference}`] = await s.save({
        kind: 'payment', date: '2025-06-07', payeeId: ids.acme, applications: [{ invoiceId: invoice, amount: cents }],
        splits: [{ accountId: ids.checking, amount: cents }, { accountId: STARTER.receivable, amount: -cents }],
      });
    }
    ids.lunch = await s.save({ kind: 'expense', date: '2025-06-02', splits: [{ accountId: ids.checking, amount: -4000 }, { accountId: STARTER.officeSupplies, amount: 4000 }] });
    for (const [name, type, text, category, autoAdd] of [
      ['Service charges', 'contains', 'service charge', UTILITIES, 1],
      ['Paper Depot', 'starts', 'paper  depot', STARTER.officeSupplies, 0],
    ] as const) {
      const id = (await s.ok('new_row_id', { table: 'bank_rules' })) as number;
      await s.write({
        sql: 'INSERT INTO bank_rules (id, name, position, direction, match_type, match_text, category_id, auto_add) VALUES ($1, $2, $1, $3, $4, $5, $6, $7)',
        params: [id, name, 'out', type, text, category, autoAdd],
      });
    }

    await s.go('Banking', 'Books');
    await page.getByRole('button', { name: 'More banking actions' }).click();
    await page.getByRole('menuitem', { name: 'Import file' }).click();
    const dialog = page.locator('dialog.import-bank-file');
    await dialog.locator('input[type="file"]').setInputFiles({ name: 'june.xlsx', mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', buffer: JUNE });
    await dialog.getByText('Preview: 5 transactions', { exact: true }).waitFor();
    await saveScreenshot(page, 'bank-rules-import-xlsx');
    await dialog.getByRole('button', { name: 'Import 5' }).click();
    await toast('Imported 5 new lines. 1 added automatically by rules.');
    const [charge] = await lines('MONTHLY SERVICE CHARGE');
    expect(charge.status).toBe('added');
    expect(await s.select('SELECT account_id, amount FROM splits WHERE transaction_id = $1 ORDER BY amount', [charge.transaction_id])).toEqual([
      { account_id: ids.checking, amount: -700 },
      { account_id: UTILITIES, amount: 700 },
    ]);
  });

  test('two card lines of one day match one expense; the deposit matches both payments', async () => {
    const { page } = s;
    // The notes sit in the text row under each line.
    await page.getByText('Matches 2 payments together: Payment · Acme Co, Payment · Acme Co', { exact: true }).waitFor();
    expect(await page.getByText('With the 20.00 line, matches Expense on 06/02/2025', { exact: true }).count()).toBe(2);
    await page.getByText('Rule: Paper Depot', { exact: true }).waitFor();
    await saveScreenshot(page, 'bank-rules-review');

    await row('CAFE LUNA').first().getByRole('button', { name: 'Match', exact: true }).click();
    await toast(/^Matched 2 lines to /);
    expect(await lines('CAFE LUNA')).toEqual([
      { status: 'matched', transaction_id: ids.lunch },
      { status: 'matched', transaction_id: ids.lunch },
    ]);

    await row('DEPOSIT').getByRole('button', { name: 'Match', exact: true }).click();
    await toast('Matched DEPOSIT.');
    const [deposit] = await lines('DEPOSIT');
    expect(deposit.status).toBe('matched');
    const matched = await s.select(
      'SELECT m.transaction_id FROM bank_line_matches m JOIN bank_lines b ON b.id = m.bank_line_id WHERE b.description = $1 ORDER BY m.transaction_id',
      ['DEPOSIT'],
    );
    expect(matched.map((m) => m.transaction_id)).toEqual([ids.payment1001, ids.payment1002]);
  });

  test("the supplier's line is added with its rule's category", async () => {
    const { page } = s;
    await row('PAPER DEPOT 5521').getByRole('button', { name: 'Add', exact: true }).click();
    await toast('Added PAPER DEPOT 5521.');
    const [paper] = await lines('PAPER DEPOT 5521');
    expect(await s.select('SELECT kind, memo FROM transactions WHERE id = $1', [paper.transaction_id])).toEqual([{ kind: 'expense', memo: 'PAPER DEPOT 5521' }]);
    expect(await s.select('SELECT account_id, amount FROM splits WHERE transaction_id = $1 ORDER BY amount', [paper.transaction_id])).toEqual([
      { account_id: ids.checking, amount: -8215 },
      { account_id: STARTER.officeSupplies, amount: 8215 },
    ]);
    await page.getByText('Nothing to review for Checking. Import a CSV or OFX file from your bank to get started.').waitFor();
    await saveScreenshot(page, 'bank-rules-done');
  });
});
