import type { Locator } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

const UTILITIES = 19;

// A March statement as a bank exports it: banners above the header and a
// total row under the lines.
const MARCH_CSV = [
  'First Bank of Somewhere',
  'Account ending 4821',
  'Date,Description,Amount,Running Balance',
  '03/03/2025,PAPER DEPOT 5521,-82.15,917.85',
  '03/04/2025,CORNER CAFE,-12.50,905.35',
  '03/05/2025,CLIENT DEPOSIT,250.00,1155.35',
  '03/06/2025,CITY WATER DEPT 555-0100,-45.10,1110.25',
  '03/07/2025,BANK FEE,-3.00,1107.25',
  'Total,,107.25,',
].join('\r\n');

// An SGML statement with one service charge and the bank's balance.
const APRIL_OFX = [
  'OFXHEADER:100',
  'DATA:OFXSGML',
  '',
  '<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>',
  '<STMTTRN><TRNTYPE>FEE<DTPOSTED>20250402<TRNAMT>-7.00<FITID>apr-1<NAME>MONTHLY SERVICE CHARGE</STMTTRN>',
  '</BANKTRANLIST><LEDGERBAL><BALAMT>1100.25<DTASOF>20250430</LEDGERBAL>',
  '</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>',
].join('\n');

// The Banking page walked as a new user would: importing a bank's CSV and
// an OFX file, undoing an import, adding, matching, finding a match,
// making rules (one that adds lines by itself), excluding and undoing.
describe('banking screens', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};
  const row = (description: string): Locator => s.page.locator('tr.bank-line', { has: s.page.getByLabel(`Select ${description}`, { exact: true }) });
  const toast = (text: string) => s.page.locator('.toast-message', { hasText: text }).first().waitFor();
  const menuAction = async (label: string) => {
    await s.page.getByRole('button', { name: 'More banking actions' }).click();
    await s.page.getByRole('menuitem', { name: label }).click();
  };
  const importFile = async (name: string, text: string | Buffer) => {
    await menuAction('Import file');
    const dialog = s.page.locator('dialog.import-bank-file');
    const buffer = typeof text === 'string' ? Buffer.from(text) : text;
    await dialog.locator('input[type="file"]').setInputFiles({ name, mimeType: 'text/plain', buffer });
    return dialog;
  };
  // The statement's running balance brings the balance check up after the
  // import; Done closes it with the import's message.
  const importAndCheck = async (dialog: Locator, count: number, message: string) => {
    await dialog.getByRole('button', { name: `Import ${count}` }).click();
    const check = s.page.locator('dialog.balance-check');
    await check.getByText(message, { exact: true }).waitFor();
    await check.getByRole('button', { name: 'Done' }).click();
    await toast(message);
  };
  const lineStatus = async (description: string) =>
    (await s.select('SELECT status, transaction_id FROM bank_lines WHERE description = $1', [description]))[0];
  const chooseCategory = async (description: string, typed: string, option: RegExp) => {
    await s.page.getByLabel(`Category for ${description}`).fill(typed);
    await s.page.getByRole('option', { name: option }).first().click();
  };

  test('a CSV with bank banners and a total row imports five lines once; the import can be undone', async () => {
    const { page } = s;
    await dismissWelcome(page);
    ids.checking = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    await s.write({ sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')", params: [ids.checking] });
    // Already in the books: the client's deposit and a supplier's payment.
    ids.deposit = await s.save({ kind: 'deposit', date: '2025-03-04', splits: [{ accountId: ids.checking, amount: 25000 }, { accountId: STARTER.sales, amount: -25000 }] });
    ids.paper = await s.save({ kind: 'expense', date: '2025-02-01', splits: [{ accountId: ids.checking, amount: -8215 }, { accountId: STARTER.officeSupplies, amount: 8215 }] });

    await s.go('Banking', 'Books');
    await page.getByText('Nothing to review for Checking. Import a CSV or OFX file from your bank to get started.').waitFor();
    let dialog = await importFile('march.csv', MARCH_CSV);
    await dialog.getByText('Preview: 5 transactions', { exact: true }).waitFor();
    await dialog.getByText('How to read march.csv').waitFor();
    await saveScreenshot(page, 'banking-import-csv');
    await importAndCheck(dialog, 5, 'Imported 5 new lines.');
    await page.getByRole('tab', { name: 'For review (5)' }).waitFor();

    dialog = await importFile('march.csv', MARCH_CSV);
    await importAndCheck(dialog, 5, 'Imported 0 new lines; skipped 5 already imported.');

    await page.getByText(/^Last import: march\.csv · \d\d\/\d\d\/\d{4} · 5 lines$/).waitFor();
    await page.getByRole('button', { name: 'Undo import' }).click();
    await page.getByText('This removes the 5 lines from march.csv that are still waiting for review. Nothing else in your books changes.').waitFor();
    await page.locator('dialog.confirm-dialog').getByRole('button', { name: 'Undo import' }).click();
    await toast('Removed 5 imported lines.');
    expect(await s.select('SELECT COUNT(*) AS n FROM bank_lines')).toEqual([{ n: 0 }]);

    dialog = await importFile('march.csv', MARCH_CSV);
    await importAndCheck(dialog, 5, 'Imported 5 new lines.');
  });

  test('a line is added with a category, another matched to the deposit already in the books', async () => {
    const { page } = s;
    await row('CORNER CAFE').waitFor();
    await saveScreenshot(page, 'banking-review');
    await chooseCategory('CORNER CAFE', 'Office', /^Office Supplies/);
    await row('CORNER CAFE').getByRole('button', { name: 'Add', exact: true }).click();
    await toast('Added CORNER CAFE.');
    const cafe = await lineStatus('CORNER CAFE');
    expect(cafe.status).toBe('added');
    expect(await s.select('SELECT account_id, amount FROM splits WHERE transaction_id = $1 ORDER BY amount', [cafe.transaction_id])).toEqual([
      { account_id: ids.checking, amount: -1250 },
      { account_id: STARTER.officeSupplies, amount: 1250 },
    ]);

    await row('CLIENT DEPOSIT').getByText("Already in your books. Match it so it isn't counted twice.").waitFor();
    await row('CLIENT DEPOSIT').getByRole('button', { name: 'Match', exact: true }).click();
    await toast('Matched CLIENT DEPOSIT.');
    expect(await lineStatus('CLIENT DEPOSIT')).toEqual({ status: 'matched', transaction_id: ids.deposit });

    // The supplier's payment is a month earlier: Find a match lists it.
    await row('PAPER DEPOT 5521').getByRole('button', { name: /More/ }).click();
    await page.getByRole('menuitem', { name: 'Find match…' }).click();
    const find = page.locator('dialog.find-match-dialog');
    await find.getByText('PAPER DEPOT 5521 · 03/03/2025 · Spent 82.15. Choose what it was for; several can add up to it.').waitFor();
    await find.getByRole('checkbox', { name: /82\.15/ }).check();
    await find.getByText('Adds up').waitFor();
    await find.getByRole('button', { name: 'Match', exact: true }).click();
    await toast('Matched PAPER DEPOT 5521 to 1 item.');
    expect(await lineStatus('PAPER DEPOT 5521')).toEqual({ status: 'matched', transaction_id: ids.paper });
  });

  test('a rule made from a line proposes its category, and an auto-add rule records an imported line by itself', async () => {
    const { page } = s;
    await row('CITY WATER DEPT 555-0100').getByRole('button', { name: /More/ }).click();
    await page.getByRole('menuitem', { name: 'Create rule…' }).click();
    const rule = page.locator('dialog.rule-dialog');
    await expect.poll(() => rule.getByLabel('Rule name').inputValue()).toBe('City Water Dept');
    await rule.getByText('Matches 1 of 2 lines waiting for review.').waitFor();
    await rule.getByLabel('Category').fill('Utilit');
    await page.getByRole('option', { name: /^Utilities/ }).first().click();
    await rule.getByRole('button', { name: 'Add rule' }).click();
    await toast('Added rule “City Water Dept”. Matching lines below now use it.');
    await row('CITY WATER DEPT 555-0100').getByText('Rule: City Water Dept').waitFor();
    await row('CITY WATER DEPT 555-0100').getByRole('button', { name: 'Add', exact: true }).click();
    await toast('Added CITY WATER DEPT 555-0100.');
    const water = await lineStatus('CITY WATER DEPT 555-0100');
    expect(await s.select('SELECT account_id FROM splits WHERE transaction_id = $1 AND amount > 0', [water.transaction_id])).toEqual([{ account_id: UTILITIES }]);

    await menuAction('Rules');
    await page.getByRole('heading', { name: 'Bank rules' }).waitFor();
    await page.getByRole('button', { name: 'New rule' }).click();
    await rule.getByLabel('Rule name').fill('Service charges');
    await rule.getByLabel('Text').fill('service charge');
    await rule.getByLabel('Category').fill('Utilit');
    await page.getByRole('option', { name: /^Utilities/ }).first().click();
    await rule.getByLabel('Add matching lines automatically after import (no review needed)').check();
    await rule.getByRole('button', { name: 'Add rule' }).click();
    await toast('Added rule “Service charges”.');
    await page.getByRole('row', { name: /Service charges.*Description contains “service charge”.*Utilities.*Yes/ }).waitFor();
    // The newer rule goes last; moving it up puts it first.
    await page.getByRole('row', { name: /Service charges/ }).getByRole('button', { name: 'Move up' }).click();
    await expect.poll(async () => (await s.select('SELECT name FROM bank_rules ORDER BY position, id')).map((r) => r.name)).toEqual(['Service charges', 'City Water Dept']);

    await page.getByRole('button', { name: '← Banking' }).click();
    const dialog = await importFile('april.ofx', APRIL_OFX);
    await dialog.getByText('Preview: 1 transaction', { exact: true }).waitFor();
    await dialog.getByRole('button', { name: 'Import 1' }).click();
    const check = page.locator('dialog.balance-check');
    await check.getByRole('heading', { name: 'Balance check' }).waitFor();
    await check.getByText(/^Your bank says 1,100\.25 on 04\/30\/2025; Wendrosil will show/).waitFor();
    await saveScreenshot(page, 'banking-balance-check');
    await check.getByRole('button', { name: 'Done' }).click();
    await toast('Imported 1 new line. 1 added automatically by rules.');
    expect((await lineStatus('MONTHLY SERVICE CHARGE')).status).toBe('added');
  });

  test('a line excluded comes back with Restore; an added line sent back leaves the books', async () => {
    const { page } = s;
    await row('BANK FEE').getByRole('button', { name: /More/ }).click();
    await page.getByRole('menuitem', { name: 'Exclude' }).click();
    await toast('Excluded BANK FEE.');
    await page.getByRole('tab', { name: 'Excluded' }).click();
    await row('BANK FEE').getByRole('cell', { name: 'Excluded' }).waitFor();
    await row('BANK FEE').getByRole('button', { name: 'Restore' }).click();
    await toast('Sent back to review.');
    expect((await lineStatus('BANK FEE')).status).toBe('new');

    await page.getByRole('tab', { name: 'Added' }).click();
    await page.getByLabel('Search lines').fill('>$50');
    await page.getByText('2 of 5', { exact: true }).waitFor();
    const cafe = await lineStatus('CORNER CAFE');
    await page.getByLabel('Search lines').fill('cafe');
    await row('CORNER CAFE').getByRole('button', { name: 'Undo' }).click();
    await page.getByText('“CORNER CAFE” goes back to For review, uncategorized, and the expense recorded from it comes out of your books until you add it again.').waitFor();
    await page.getByRole('button', { name: 'Send back' }).click();
    await toast('“CORNER CAFE” is back in For review.');
    expect(await lineStatus('CORNER CAFE')).toEqual({ status: 'new', transaction_id: null });
    expect(await s.select('SELECT COUNT(*) AS n FROM transactions WHERE id = $1', [cafe.transaction_id])).toEqual([{ n: 0 }]);
    await saveScreenshot(page, 'banking-added');
  });
  // With a payee column the payee names the line and the bank's text becomes its memo.
  test('a deposit paying two invoices is matched to them, a line split across categories, and lines excluded together', async () => {
    const { page } = s;
    ids.acme = (await s.ok('new_row_id', { table: 'payees' })) as number;
    await s.write({ sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Acme Co', 1)", params: [ids.acme] });
    for (const [reference, cents] of [['1001', 100000], ['1002', 25000]] as const)
      await s.save({
        kind: 'invoice', date: '2025-02-20', dueDate: '2025-03-20', reference, payeeId: ids.acme,
        splits: [{ accountId: STARTER.receivable, amount: cents }, { accountId: STARTER.sales, amount: -cents }],
      });
    await page.getByRole('tab', { name: /For review/ }).click();
    const dialog = await importFile('more.csv', 'Date,Description,Payee,Amount\r\n03/10/2025,HARDWARE STORE,,-60.00\r\n03/11/2025,ACME PAYMENT,Acme Co,"1,250.00"\r\n');
    await dialog.getByRole('button', { name: 'Import 2' }).click();
    await toast('Imported 2 new lines.');

    await row('Acme Co').getByText('Pays 2 invoices: 1001, 1002').waitFor();
    await row('Acme Co').getByRole('button', { name: 'Match', exact: true }).click();
    await toast('Added Acme Co.');
    const payment = await lineStatus('Acme Co');
    expect(await s.select('SELECT kind, payee_id FROM transactions WHERE id = $1', [payment.transaction_id])).toEqual([{ kind: 'payment', payee_id: ids.acme }]);
    expect(await s.select('SELECT amount FROM payment_applications WHERE payment_id = $1 ORDER BY amount', [payment.transaction_id])).toEqual([
      { amount: 25000 },
      { amount: 100000 },
    ]);

    await row('HARDWARE STORE').getByRole('button', { name: /More/ }).click();
    await page.getByRole('menuitem', { name: 'Split…' }).click();
    const split = page.locator('dialog.split-dialog');
    await split.getByText('Spent 60.00 on 2025-03-10. Divide it across categories.').waitFor();
    await split.getByLabel('Split category 1').fill('Office');
    await page.getByRole('option', { name: /^Office Supplies/ }).first().click();
    await split.getByLabel('Split amount 1').fill('40');
    await split.getByText('20.00 left to assign').waitFor();
    await split.getByLabel('Split amount 2').focus();
    await expect.poll(() => split.getByLabel('Split amount 2').inputValue()).toBe('20.00');
    await split.getByLabel('Split category 2').fill('Utilit');
    await page.getByRole('option', { name: /^Utilities/ }).first().click();
    await split.getByText('Fully assigned').waitFor();
    await split.getByRole('button', { name: 'Add', exact: true }).click();
    await toast('Added HARDWARE STORE, split 2 ways.');
    const hardware = await lineStatus('HARDWARE STORE');
    expect(await s.select('SELECT account_id, amount FROM splits WHERE transaction_id = $1 ORDER BY amount', [hardware.transaction_id])).toEqual([
      { account_id: ids.checking, amount: -6000 },
      { account_id: UTILITIES, amount: 2000 },
      { account_id: STARTER.officeSupplies, amount: 4000 },
    ]);

    // The two lines still waiting are both money out: they can be matched
    // together, or excluded in one go.
    await row('BANK FEE').getByLabel('Select BANK FEE').click();
    await row('CORNER CAFE').getByLabel('Select CORNER CAFE').click({ modifiers: ['Shift'] });
    await page.getByText('2 selected', { exact: true }).waitFor();
    await page.getByRole('button', { name: 'Match together…' }).waitFor();
    await page.getByRole('toolbar', { name: 'Selected lines' }).getByRole('button', { name: 'Exclude' }).click();
    await toast('Excluded 2 lines.');
    expect(await s.select("SELECT COUNT(*) AS n FROM bank_lines WHERE status = 'excluded'")).toEqual([{ n: 2 }]);
    await page.getByText('Nothing to review for Checking. Import a CSV or OFX file from your bank to get started.').waitFor();
  });
  test('a hidden account waits behind "Show 1 hidden account"; Alt+Right moves a tab and saves the order', async () => {
    const { page } = s;
    for (const name of ['savings', 'visa']) ids[name] = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1010', 'Savings', 'asset', 'bank', 'savings')", params: [ids.savings] },
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, institution, account_last4) VALUES ($1, '2100', 'Visa', 'liability', 'credit_card', 'First Bank', '4821')", params: [ids.visa] },
      { sql: "INSERT INTO settings (key, value) VALUES ('banking_hidden', $1)", params: [JSON.stringify([ids.visa])] },
    );
    await s.go('Journal', 'Books');
    await s.go('Banking', 'Books');
    const tabs = page.locator('.account-tab-name');
    await expect.poll(() => tabs.allInnerTexts()).toEqual(['Checking', 'Savings']);
    await page.getByRole('button', { name: 'Show 1 hidden account' }).click();
    await expect.poll(() => tabs.allInnerTexts()).toEqual(['Checking', 'Savings', 'Visa']);
    await page.getByText('First Bank · ••4821').waitFor();

    await page.locator(`[data-account-tab="${ids.checking}"]`).press('Alt+ArrowRight');
    await expect.poll(() => tabs.allInnerTexts()).toEqual(['Savings', 'Checking', 'Visa']);
    expect(await s.select("SELECT value FROM settings WHERE key = 'banking_order'")).toEqual([{ value: JSON.stringify([ids.savings, ids.checking, ids.visa]) }]);
  });
  test('a reconciled account whose books are lower than the bank says by how much, and what may not have cleared', async () => {
    const { page } = s;
    const deposit = await s.save({ kind: 'deposit', date: '2025-01-05', splits: [{ accountId: ids.savings, amount: 110000 }, { accountId: STARTER.sales, amount: -110000 }] });
    const [split] = await s.select('SELECT id FROM splits WHERE transaction_id = $1 AND account_id = $2', [deposit, ids.savings]);
    await s.ok('finish_reconciliation', { accountId: ids.savings, statementDate: '2025-01-31', statementBalance: 110000, splitIds: [split.id] });
    await s.save({ kind: 'expense', date: '2025-02-03', reference: '1041', splits: [{ accountId: ids.savings, amount: -10000 }, { accountId: STARTER.officeSupplies, amount: 10000 }] });
    await s.write({ sql: "INSERT INTO bank_balances (account_id, amount, as_of, source) VALUES ($1, 125000, '2025-02-28', 'file')", params: [ids.savings] });
    await s.go('Journal', 'Books');
    await s.go('Banking', 'Books');

    const figure = page.locator(`[data-account-tab="${ids.savings}"] .bank-figure`);
    await expect.poll(() => figure.getAttribute('title')).toBe('Books are 150.00 lower than the bank. Click for details.');
    await figure.getByRole('button', { name: 'Compare with the bank, off by 150.00' }).click();
    const details = page.locator('dialog[open]', { hasText: 'May not have cleared' });
    await details.getByText('Books are lower: a deposit may be missing, or a payment doubled or on the wrong date.').waitFor();
    await details.getByText(/^Expense 1041 · 02\/03\/2025 · -100\.00$/).waitFor();
    await details.getByRole('button', { name: 'Done' }).click();
  });
  test('added lines moved to another date together, sent back together, then deleted from review', async () => {
    const { page } = s;
    const bar = page.getByRole('toolbar', { name: 'Selected lines' });
    await page.getByRole('tab', { name: 'Added' }).click();
    await page.getByLabel('Search lines').fill('');
    await row('CITY WATER DEPT 555-0100').getByLabel('Select CITY WATER DEPT 555-0100').click();
    await row('MONTHLY SERVICE CHARGE').getByLabel('Select MONTHLY SERVICE CHARGE').click();
    await bar.getByRole('button', { name: 'Change date…' }).click();
    await page.getByRole('heading', { name: 'Change the date of 2 lines?' }).waitFor();
    await page.getByRole('button', { name: 'Change date', exact: true }).click();
    await toast('Moved 2 transactions to 05/01/2025.');
    const moved = await s.select(
      "SELECT t.date FROM bank_lines b JOIN transactions t ON t.id = b.transaction_id WHERE b.description IN ('CITY WATER DEPT 555-0100', 'MONTHLY SERVICE CHARGE')",
    );
    expect(moved).toEqual([{ date: '2025-05-01' }, { date: '2025-05-01' }]);

    await row('CITY WATER DEPT 555-0100').getByLabel('Select CITY WATER DEPT 555-0100').click();
    await row('MONTHLY SERVICE CHARGE').getByLabel('Select MONTHLY SERVICE CHARGE').click();
    await bar.getByRole('button', { name: 'Undo' }).click();
    await page.getByRole('heading', { name: 'Send 2 lines back to review?' }).waitFor();
    await page.getByRole('button', { name: 'Send back' }).click();
    await toast('2 lines back in For review.');

    await page.getByRole('tab', { name: /For review/ }).click();
    await row('MONTHLY SERVICE CHARGE').waitFor();
    await page.getByLabel('Select all lines').check();
    await bar.getByRole('button', { name: 'Delete' }).click();
    await page.getByText('The selected lines are removed from review. Nothing in your books changes. To bring them back, import the file again.').waitFor();
    await page.locator('dialog.confirm-dialog').getByRole('button', { name: 'Delete' }).click();
    await toast('Deleted 2 lines.');
    expect(await s.select("SELECT COUNT(*) AS n FROM bank_lines WHERE status = 'new'")).toEqual([{ n: 0 }]);
  });
  test('a statement file in the Windows character set its header names shows its names as the bank wrote them', async () => {
    // É, the dash and the curly quotes are one byte each in Windows-1252.
    const qfx = Buffer.from(
      [
        'OFXHEADER:100',
        'DATA:OFXSGML',
        'VERSION:102',
        'SECURITY:NONE',
        'ENCODING:USASCII',
        'CHARSET:1252',
        '',
        '<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>',
        '<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20250410<TRNAMT>-8.40<FITID>w-1<NAME>CAF\xc9 M\xc9TRO \x96 \x93LUNCH\x94</STMTTRN>',
        '</BANKTRANLIST></STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>',
      ].join('\r\n'),
      'latin1',
    );
    const dialog = await importFile('windows.qfx', qfx);
    await dialog.getByText('Preview: 1 transaction', { exact: true }).waitFor();
    await dialog.getByText('CAFÉ MÉTRO – “LUNCH”', { exact: true }).waitFor();
    await saveScreenshot(s.page, 'banking-import-windows-charset');
    await dialog.getByRole('button', { name: 'Cancel' }).click();
  });
});
