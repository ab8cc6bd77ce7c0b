import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, expect, test } from 'vitest';
import { pictographTexts, saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// A card statement: its first charge the user already entered by hand.
const CARD_QFX = [
  'OFXHEADER:100',
  'DATA:OFXSGML',
  '',
  '<OFX><CREDITCARDMSGSRSV1><CCSTMTTRNRS><CCSTMTRS><BANKTRANLIST>',
  '<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20250204<TRNAMT>-45.50<FITID>amex-1<NAME>OFFICE DEPOT 0042</STMTTRN>',
  '<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20250210<TRNAMT>-12.00<FITID>amex-2<NAME>CORNER CAFE</STMTTRN>',
  '</BANKTRANLIST><LEDGERBAL><BALAMT>-57.50<DTASOF>20250228</LEDGERBAL>',
  '</CCSTMTRS></CCSTMTTRNRS></CREDITCARDMSGSRSV1></OFX>',
].join('\n');

// The Banking page as a new user first meets it: no accounts yet, then one
// bank and one card account, a card statement whose charge is already in
// the books, the search of handled lines, a line with a file to attach, and
// a strip with more accounts than fit.
describe('banking page', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};
  const arrows = () => s.page.locator('.account-strip .strip-scroll');
  const row = (description: string) => s.page.locator('tr.bank-line', { has: s.page.getByLabel(`Select ${description}`, { exact: true }) });
  const addAccounts = async (rows: [string, string, string, string][]) => {
    for (const [code, name, type, subtype] of rows) {
      ids[name] = (await s.ok('new_row_id', { table: 'accounts' })) as number;
      await s.write({ sql: 'INSERT INTO accounts (id, code, name, type, subtype) VALUES ($1, $2, $3, $4, $5)', params: [ids[name], code, name, type, subtype] });
    }
    // Away and back: the page reads its accounts when it opens.
    await s.go('Journal', 'Books');
    await s.go('Banking', 'Books');
  };

  test('with no account yet, the page offers the Add account button its sentence names', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await s.go('Banking', 'Books');
    await page.getByText('Add your bank and credit card accounts with Add account to start importing transactions.').waitFor();
    const add = page.locator('.banking-empty').getByRole('button', { name: 'Add account' });
    await add.waitFor();
    await saveScreenshot(page, 'banking-empty');
    await add.click();
    await page.getByRole('heading', { name: 'Add a bank, card, or loan account' }).waitFor();
    await page.locator('dialog.account-editor').getByRole('button', { name: 'Cancel' }).click();
  });

  test('two accounts fit the strip without scroll arrows', async () => {
    const { page } = s;
    await addAccounts([['1000', 'Checking', 'asset', 'bank'], ['2100', 'Amex', 'liability', 'credit_card']]);
    await page.locator('.account-tab-name', { hasText: 'Amex' }).waitFor();
    expect(await arrows().count()).toBe(0);
  });

  test('a card statement whose charge is already entered matches the bank; an OFX preview names no choice it lacks', async () => {
    const { page } = s;
    await s.save({ kind: 'expense', date: '2025-02-03', splits: [{ accountId: ids.Amex, amount: -4550 }, { accountId: STARTER.officeSupplies, amount: 4550 }] });
    await page.locator(`[data-account-tab="${ids.Amex}"]`).click();
    await page.getByRole('button', { name: 'More banking actions' }).click();
    await page.getByRole('menuitem', { name: 'Import file' }).click();
    const dialog = page.locator('dialog.import-bank-file');
    await dialog.locator('input[type="file"]').setInputFiles({ name: 'amex.qfx', mimeType: 'text/plain', buffer: Buffer.from(CARD_QFX) });
    await dialog.getByText('Preview: 2 transactions', { exact: true }).waitFor();
    await dialog.getByText('Money out shows in parentheses.', { exact: true }).waitFor();
    expect(await dialog.getByText(/change how amounts are read/).count()).toBe(0);
    await saveScreenshot(page, 'banking-import-ofx');
    await dialog.getByRole('button', { name: 'Import 2' }).click();
    const check = page.locator('dialog.balance-check');
    await check.getByText('✓ Matches your bank: 57.50 on 02/28/2025, once the imported lines are added.', { exact: true }).waitFor();
    await saveScreenshot(page, 'banking-card-balance-check');
    await check.getByRole('button', { name: 'Done' }).click();
    await row('OFFICE DEPOT 0042').getByText("Already in your books. Match it so it isn't counted twice.").waitFor();
  });

  test('the search box shows its whole hint; a file to attach shows a drawn paperclip', async () => {
    const { page, app } = s;
    await page.getByRole('tab', { name: 'Added' }).click();
    const search = page.getByLabel('Search lines');
    await search.waitFor();
    // The hint's width in the box's own font against the room inside the box.
    const fit = await search.evaluate((input: HTMLInputElement) => {
      const style = getComputedStyle(input);
      const context = document.createElement('canvas').getContext('2d') as CanvasRenderingContext2D;
      context.font = `${style.fontStyle} ${style.fontWeight} ${style.fontSize} ${style.fontFamily}`;
      const room = input.clientWidth - parseFloat(style.paddingLeft) - parseFloat(style.paddingRight);
      return { hint: Math.ceil(context.measureText(input.placeholder).width), room };
    });
    expect(fit.hint).toBeLessThanOrEqual(fit.room);
    await saveScreenshot(page, 'banking-search');

    await page.getByRole('tab', { name: /For review/ }).click();
    await row('CORNER CAFE').locator('td').nth(1).click();
    const receipt = join(app.home, 'Downloads', 'receipt.pdf');
    mkdirSync(join(app.home, 'Downloads'), { recursive: true });
    writeFileSync(receipt, '%PDF-1.4\n%%EOF\n');
    await page.getByRole('button', { name: 'Attach file…' }).click();
    const panel = page.getByRole('dialog', { name: 'Open' });
    await panel.getByLabel('Path').fill(receipt);
    await panel.getByRole('button', { name: 'OK' }).click();
    await page.locator('.attachment-name', { hasText: 'receipt.pdf' }).locator('svg.inline-icon').waitFor();
    await page.locator('tr.bank-line-text span[title="Files to attach"]').locator('svg.inline-icon').waitFor();
    expect(await pictographTexts(page)).toEqual([]);
    await saveScreenshot(page, 'banking-line-files');
  });

  test('with more accounts than fit, the arrows show and scroll the strip', async () => {
    const { page } = s;
    await addAccounts(Array.from({ length: 10 }, (_, k): [string, string, string, string] => [`10${10 + k}`, `Savings ${k + 1}`, 'asset', 'bank']));
    await page.locator('.account-tab-name', { hasText: 'Savings 10' }).waitFor();
    await expect.poll(() => arrows().count()).toBe(2);
    const strip = page.locator('.account-strip-tabs');
    await page.getByRole('button', { name: 'More accounts' }).click();
    await expect.poll(() => strip.evaluate((element) => element.scrollLeft)).toBeGreaterThan(0);
    await saveScreenshot(page, 'banking-strip-arrows');
  });
});
