import type { Locator, Page } from 'playwright-core';
import { beforeAll, describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';
import { pdfFirstPageWords, savePdfPicture } from './pdfPages';

// How the statements read, in Chromium, on small books: the owner puts in
// 2,000.00; an invoice of 1,500.00 is paid 500.00; rent of 300.00 goes on
// the credit card. As of Mar 31 2025: Checking 2,500.00, receivable
// 1,000.00, card 300.00, owner's equity 2,000.00 and net income 1,200.00.
// No other current or fixed assets, no payables or loans.
const OWNERS_EQUITY = 8;
const RENT = 18;

describe('report layout', () => {
  const s = ledgerSession();
  const ids: Record<string, number> = {};

  beforeAll(async () => {
    for (const name of ['checking', 'card']) ids[name] = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    ids.ann = (await s.ok('new_row_id', { table: 'payees' })) as number;
    await s.write(
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1001', 'Main Checking', 'asset', 'bank', 'checking')", params: [ids.checking] },
      { sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '2101', 'Visa', 'liability', 'credit_card', 'credit_card')", params: [ids.card] },
      { sql: "INSERT INTO payees (id, name, is_customer) VALUES ($1, 'Ann Lee', 1)", params: [ids.ann] },
    );
    await s.save({ kind: 'journal', date: '2025-01-02', splits: [{ accountId: ids.checking, amount: 200_000 }, { accountId: OWNERS_EQUITY, amount: -200_000 }] });
    const invoice = await s.save({
      kind: 'invoice', date: '2025-02-01', dueDate: '2025-03-03', reference: '1001', payeeId: ids.ann,
      splits: [{ accountId: STARTER.receivable, amount: 150_000 }, { accountId: STARTER.sales, amount: -150_000 }],
    });
    await s.save({
      kind: 'payment', date: '2025-02-20', payeeId: ids.ann, splits: [{ accountId: ids.checking, amount: 50_000 }, { accountId: STARTER.receivable, amount: -50_000 }],
      applications: [{ invoiceId: invoice, amount: 50_000 }],
    });
    await s.save({ kind: 'journal', date: '2025-02-10', splits: [{ accountId: RENT, amount: 30_000 }, { accountId: ids.card, amount: -30_000 }] });
    await dismissWelcome(s.page);
  }, 60_000);

  const controls = (page: Page) => page.locator('.report-controls');
  const setDate = async (page: Page, label: string, date: string) => {
    const field = controls(page).getByRole('textbox', { name: new RegExp(`^${label}`) });
    await field.fill(date);
    await field.blur();
  };
  const row = (page: Page, label: string) => page.locator('table tr', { has: page.locator('td', { hasText: new RegExp(`^${label}`) }) }).first();
  const amounts = async (page: Page, label: string) => (await row(page, label).locator('td.amount-cell').allTextContents()).map((t) => t.trim());
  const weight = (cell: Locator) => cell.evaluate((td) => Number(getComputedStyle(td).fontWeight));
  // The bottom line of a report table: its last footer row's last cell.
  const bottomLine = (page: Page) =>
    page.locator('tfoot tr').last().locator('td').last().evaluate((td) => {
      const style = getComputedStyle(td);
      return { weight: Number(style.fontWeight), rule: style.borderTopStyle };
    });
  const openReport = async (page: Page, card: RegExp, heading: string) => {
    await s.go('All reports…', 'Reports');
    await page.getByRole('button', { name: card }).click();
    await page.getByRole('heading', { name: heading }).waitFor();
  };

  const openBalanceSheet = async (page: Page) => {
    await s.go('Balance Sheet', 'Reports');
    await page.getByRole('heading', { name: 'Balance Sheet' }).waitFor();
    await setDate(page, 'Date', '03/31/2025');
    await expect.poll(() => amounts(page, 'Total assets')).toEqual(['$3,500.00']);
  };

  test('the balance sheet leaves out empty groups and signs only its two bottom lines', async () => {
    const { page } = s;
    await openBalanceSheet(page);
    await saveScreenshot(page, 'layout-balance-sheet');

    expect(await page.locator('tr.subgroup-title').allTextContents()).toEqual(['Bank accounts', 'Accounts receivable', 'Credit cards']);
    expect(await page.locator('tr.summary-row td.name-cell').allTextContents()).toEqual(['Total current assets', 'Total current liabilities']);
    for (const [label, shown] of [
      ['Total bank accounts', '2,500.00'],
      ['Total accounts receivable', '1,000.00'],
      ['Total current assets', '3,500.00'],
      ['Total credit cards', '300.00'],
      ['Total current liabilities', '300.00'],
      ['Total liabilities', '300.00'],
      ['Total equity', '3,200.00'],
      ['Total liabilities and equity', '$3,500.00'],
    ]) expect(await amounts(page, label), label).toEqual([shown]);
  });

  test('the balance sheet weighs every total alike and keeps its badge apart from the label', async () => {
    const { page } = s;
    await openBalanceSheet(page);
    // "Balanced" is a word of its own, set apart from the label.
    const cell = page.locator('tfoot td.name-cell');
    expect((await cell.textContent())?.replace(/\s+/g, ' ')).toBe('Total liabilities and equity Balanced');
    const gap = await cell.evaluate((td) => {
      const range = document.createRange();
      range.selectNodeContents(td.firstChild!);
      return td.querySelector('.badge')!.getBoundingClientRect().left - range.getBoundingClientRect().right;
    });
    expect(gap).toBeGreaterThanOrEqual(4);

    // A summary over groups weighs no less than the groups' own totals.
    const groupTotal = await weight(row(page, 'Total bank accounts').locator('td.amount-cell'));
    expect(await weight(row(page, 'Total current assets').locator('td.amount-cell'))).toBeGreaterThanOrEqual(groupTotal);
    expect(await bottomLine(page)).toEqual({ weight: 700, rule: 'double' });
  });

  test("a printed statement carries the report and none of the screen's controls or hints", async () => {
    const { page } = s;
    await openBalanceSheet(page);
    // A customisation shows as a pill with an undo button on screen.
    await page.getByRole('button', { name: 'Customize' }).click();
    await page.getByRole('group', { name: 'Basis' }).getByRole('button', { name: 'Cash' }).click();
    await page.getByRole('button', { name: 'Done' }).click();
    await page.locator('.report-pill', { hasText: 'Cash basis' }).waitFor();
    const pdf = await page.pdf({ format: 'Letter' });
    savePdfPicture(pdf, 'layout-balance-sheet-printed');
    const { words } = pdfFirstPageWords(pdf);
    const text = words.map((w) => w.text).join(' ');
    expect(text).toContain('Balance Sheet As of 03/31/2025 · Cash basis');
    expect(text).toContain('Total liabilities and equity');
    for (const screenOnly of ['Back to Reports', 'Customize', 'Print / PDF', 'Save', '×', 'Wendrosil']) expect(text).not.toContain(screenOnly);
    // No control reaches the paper, not even the title's pin button.
    await page.emulateMedia({ media: 'print' });
    const controlsShown = await page.evaluate(() =>
      [...document.querySelectorAll<HTMLElement>('.main button, .main input, .main select')].filter((c) => c.getClientRects().length > 0).map((c) => c.getAttribute('aria-label') ?? c.textContent),
    );
    await page.emulateMedia({ media: 'screen' });
    expect(controlsShown).toEqual([]);
    await page.getByRole('button', { name: 'Undo: Cash basis' }).click();
    await page.locator('.report-meta', { hasText: 'Accrual basis' }).waitFor();
  });

  test('every statement ends on the same bold bottom line: profit and loss, cash flows, trial balance', async () => {
    const { page } = s;
    await s.go('Profit & Loss', 'Reports');
    await page.getByRole('heading', { name: 'Profit & Loss' }).waitFor();
    await setDate(page, 'From', '01/01/2025');
    await setDate(page, 'To', '03/31/2025');
    await expect.poll(() => amounts(page, 'Net income')).toEqual(['$1,200.00']);
    expect(await bottomLine(page)).toEqual({ weight: 700, rule: 'double' });
    await saveScreenshot(page, 'layout-profit-loss');

    await openReport(page, /^Statement of Cash Flows/, 'Statement of Cash Flows');
    await setDate(page, 'From', '01/01/2025');
    await setDate(page, 'To', '03/31/2025');
    await expect.poll(() => amounts(page, 'Cash at end of period')).toEqual(['$2,500.00']);
    expect(await bottomLine(page)).toEqual({ weight: 700, rule: 'double' });
    await saveScreenshot(page, 'layout-cash-flow');

    await openReport(page, /^Trial Balance/, 'Trial Balance');
    await setDate(page, 'As of', '03/31/2025');
    await expect.poll(() => page.locator('tfoot td.amount-cell').allTextContents()).toEqual(['$3,800.00', '$3,800.00']);
    expect(await bottomLine(page)).toEqual({ weight: 700, rule: 'double' });
    expect((await page.locator('tfoot td').nth(1).textContent())?.replace(/\s+/g, ' ')).toBe('Total Balanced');
    await saveScreenshot(page, 'layout-trial-balance');
  });

  test("A/R aging indents each invoice under its customer", async () => {
    const { page } = s;
    await s.go('A/R Aging', 'Reports');
    await page.getByRole('heading', { name: 'A/R Aging' }).waitFor();
    await setDate(page, 'Date', '03/31/2025');
    const party = page.locator('tr.party-row', { hasText: 'Ann Lee' });
    await party.click();
    const invoiceRow = page.locator('tr.document-row').first();
    await invoiceRow.waitFor();
    await saveScreenshot(page, 'layout-ar-aging');
    // Where each row's words start: the customer's name after its arrow, the invoice's text.
    const textLeft = (cell: Locator) =>
      cell.evaluate((td) => {
        const range = document.createRange();
        range.selectNodeContents(td.lastChild!);
        return range.getBoundingClientRect().left;
      });
    const nameLeft = await textLeft(party.locator('td').first());
    expect(await textLeft(invoiceRow.locator('td').first())).toBeGreaterThanOrEqual(nameLeft + 8);
    expect(await bottomLine(page)).toEqual({ weight: 700, rule: 'double' });
  });

  test("a checkbox among a report's choices sits on the line of the fields beside it", async () => {
    const { page } = s;
    await openReport(page, /^Transactions/, 'Transactions');
    await controls(page).getByLabel('Group by').selectOption('payee');
    const middle = (box: { y: number; height: number } | null) => (box ? box.y + box.height / 2 : NaN);
    // Where the choices wrap, the checkbox shares its line with the Customize button.
    const check = middle(await controls(page).locator('label.check', { hasText: 'Show each transaction' }).boundingBox());
    const customize = middle(await controls(page).getByRole('button', { name: 'Customize' }).boundingBox());
    await saveScreenshot(page, 'layout-transactions-controls');
    expect(Math.abs(check - customize)).toBeLessThanOrEqual(1);
  });

  const openGeneralLedger = async (page: Page) => {
    await openReport(page, /^General Ledger/, 'General Ledger');
    await setDate(page, 'From', '01/01/2025');
    await setDate(page, 'To', '03/31/2025');
    await page.locator('tr.account-head').first().waitFor();
  };

  test('the general ledger: Tab leaves the "To" date for the account chooser without opening its list', async () => {
    const { page } = s;
    await openGeneralLedger(page);

    const to = controls(page).getByRole('textbox', { name: /^To/ });
    await to.focus();
    await page.keyboard.press('Tab');
    const account = controls(page).getByRole('combobox', { name: 'Account' });
    await expect.poll(() => account.evaluate((input) => input === document.activeElement)).toBe(true);
    expect(await account.getAttribute('aria-expanded')).toBe('false');
    expect(await page.getByRole('listbox').count()).toBe(0);
    await saveScreenshot(page, 'layout-general-ledger-tab');
    // A click still opens the list.
    await account.click();
    await page.getByRole('listbox').waitFor();
    await page.keyboard.press('Escape');
  });

  test('the general ledger narrows to the chosen account, and emptying the chooser brings every account back', async () => {
    const { page } = s;
    await openGeneralLedger(page);
    const heads = page.locator('tr.account-head');
    const all = await heads.count();
    expect(all).toBeGreaterThan(1);
    const account = controls(page).getByRole('combobox', { name: 'Account' });
    await account.click();
    await account.fill('Visa');
    await page.keyboard.press('Enter');
    await expect.poll(() => heads.count()).toBe(1);
    await account.fill('');
    await account.blur();
    await expect.poll(() => heads.count()).toBe(all);
    expect(await account.inputValue()).toBe('');
  });

  test('date fields are named by their labels alone', async () => {
    const { page } = s;
    await openGeneralLedger(page);
    // Each date field is named by its label alone; the calendar button by its own name.
    expect(await controls(page).getByRole('textbox', { name: 'From', exact: true }).count()).toBe(1);
    const names = await page.evaluate(() => {
      const field = document.querySelector('.report-controls .date-field input')!;
      return { labelledBy: field.getAttribute('aria-labelledby'), label: field.getAttribute('aria-label') };
    });
    expect(names).toEqual({ labelledBy: null, label: 'From' });
    expect(await controls(page).getByRole('button', { name: 'Choose from a calendar' }).count()).toBe(2);
  });
});
