import type { Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession } from './ledgerSession';
import { odsSpreadsheet } from './odsFile';
import { xlsxWorkbook, type XlsxCell } from './xlsxFile';

// A small business moved in through the moving-in wizard alone, from files
// made the way each source's export guide says: an account list workbook,
// a trial balance CSV, customers as a spreadsheet's Unicode text (UTF-16,
// tab-separated), vendors as an OpenDocument spreadsheet, the A/R aging as a
// workbook with real dates, the A/P aging as CSV, a profit and loss by month
// and a journal since the start date. Names carry accents, commas,
// apostrophes, "&" and company endings; two sub-accounts share a last part.
// Every report is checked to the cent against figures worked out here from
// the files themselves.

// ---- the business's books, as its old application holds them -------------

interface ListAccount {
  file: string;
  type: string;
  detail: string;
  // The name it has in these books once moved in.
  books: string;
}

const account = (file: string, type: string, detail: string, books = file): ListAccount => ({ file, type, detail, books });

const ACCOUNT_LIST: ListAccount[] = [
  account('Business Checking (4821)', 'Bank', 'Checking', 'Business Checking'),
  account('Épargne Savings (9012)', 'Bank', 'Savings', 'Épargne Savings'),
  account('Petty Cash', 'Bank', 'Cash on hand'),
  account('Accounts Receivable (A/R)', 'Accounts receivable (A/R)', 'Accounts Receivable (A/R)', 'Accounts Receivable'),
  account('Inventory Asset', 'Other Current Assets', 'Inventory'),
  account('Prepaid Insurance', 'Other Current Assets', 'Prepaid Expenses'),
  account('Équipement de bureau', 'Fixed Assets', 'Machinery & Equipment'),
  account('Vehicles', 'Fixed Assets', 'Vehicles'),
  account('Accumulated Depreciation', 'Fixed Assets', 'Accumulated Depreciation'),
  account('Accounts Payable (A/P)', 'Accounts payable (A/P)', 'Accounts Payable (A/P)', 'Accounts Payable'),
  account('Visa Business Card (7788)', 'Credit Card', 'Credit Card', 'Visa Business Card'),
  account('Line of Credit', 'Other Current Liabilities', 'Line of Credit'),
  account('Sales Tax Payable', 'Other Current Liabilities', 'Sales Tax Payable'),
  account('Payroll Liabilities', 'Other Current Liabilities', 'Payroll Tax Payable'),
  account('Equipment Loan', 'Long Term Liabilities', 'Notes Payable'),
  account('Opening Balance Equity', 'Equity', 'Opening Balance Equity'),
  account("Owner's Investment", 'Equity', "Owner's Equity"),
  account("Owner's Draw", 'Equity', "Owner's Equity"),
  account('Retained Earnings', 'Equity', 'Retained Earnings'),
  account('Sales', 'Income', 'Sales of Product Income'),
  account('Services, Design & Installation', 'Income', 'Service/Fee Income'),
  account('Cost of Goods Sold', 'Cost of Goods Sold', 'Supplies & Materials - COGS'),
  account('Subcontractors', 'Cost of Goods Sold', 'Cost of Labor - COS'),
  account('Advertising & Marketing', 'Expenses', 'Advertising/Promotional'),
  account('Bank Charges & Fees', 'Expenses', 'Bank Charges'),
  account('Insurance', 'Expenses', 'Insurance'),
  account('Office Supplies', 'Expenses', 'Office/General Administrative Expenses'),
  account('Rent or Lease', 'Expenses', 'Rent or Lease of Buildings'),
  account('Repairs & Maintenance', 'Expenses', 'Repair & Maintenance'),
  account('Utilities', 'Expenses', 'Utilities'),
  account('Utilities:Gas', 'Expenses', 'Utilities', 'Utilities: Gas'),
  account('Utilities:Électricité', 'Expenses', 'Utilities', 'Électricité'),
  account('Vehicle Expenses', 'Expenses', 'Auto'),
  account('Vehicle Expenses:Gas', 'Expenses', 'Auto', 'Vehicle Expenses: Gas'),
  account('Vehicle Expenses:Insurance', 'Expenses', 'Auto', 'Vehicle Expenses: Insurance'),
  account('Wages', 'Expenses', 'Payroll Expenses'),
  account('Interest Earned', 'Other Income', 'Interest Earned'),
  account('Interest Expense', 'Other Expense', 'Other Miscellaneous Expense'),
];
// In a new company's starter chart already (by name, or as its receivable
// and payable accounts).
const ALREADY_HERE = ['Accounts Receivable (A/R)', 'Accounts Payable (A/P)', 'Sales Tax Payable', "Owner's Draw", 'Retained Earnings', 'Sales', 'Cost of Goods Sold', 'Insurance', 'Office Supplies', 'Utilities'];

const booksName = (file: string) => ACCOUNT_LIST.find((a) => a.file === file)!.books;

// The year 2025 month by month, cents as the report shows them (income
// positive); a trial balance's line is the year's total.
const monthly = (base: number, step: number) => Array.from({ length: 12 }, (_, m) => base + m * step);
// Twelve months adding up to exactly `total`.
const spread = (total: number) => Array.from({ length: 12 }, (_, m) => Math.floor(total / 12) + (m === 0 ? total % 12 : 0));

interface ResultLine {
  file: string;
  section: 'Income' | 'Cost of Goods Sold' | 'Expenses' | 'Other Income' | 'Other Expenses';
  months: number[];
}

const RESULTS: ResultLine[] = [
  { file: 'Sales', section: 'Income', months: monthly(1_823_417, 31_211) },
  { file: 'Services, Design & Installation', section: 'Income', months: monthly(945_050, 12_333) },
  { file: 'Cost of Goods Sold', section: 'Cost of Goods Sold', months: monthly(712_345, 9_876) },
  { file: 'Subcontractors', section: 'Cost of Goods Sold', months: monthly(210_000, 5_005) },
  { file: 'Advertising & Marketing', section: 'Expenses', months: monthly(45_000, 1_250) },
  { file: 'Bank Charges & Fees', section: 'Expenses', months: monthly(3_575, 0) },
  { file: 'Insurance', section: 'Expenses', months: monthly(41_000, 0) },
  { file: 'Office Supplies', section: 'Expenses', months: monthly(18_999, 401) },
  { file: 'Rent or Lease', section: 'Expenses', months: monthly(325_000, 0) },
  { file: 'Repairs & Maintenance', section: 'Expenses', months: monthly(22_050, 3_333) },
  // The two sub-accounts sharing a last part.
  { file: 'Utilities:Gas', section: 'Expenses', months: spread(357_977) },
  { file: 'Utilities:Électricité', section: 'Expenses', months: monthly(28_012, 611) },
  { file: 'Vehicle Expenses:Gas', section: 'Expenses', months: spread(235_049) },
  { file: 'Vehicle Expenses:Insurance', section: 'Expenses', months: monthly(15_500, 0) },
  { file: 'Wages', section: 'Expenses', months: monthly(1_150_000, 7_500) },
  { file: 'Interest Earned', section: 'Other Income', months: monthly(1_234, 17) },
  { file: 'Interest Expense', section: 'Other Expenses', months: monthly(8_120, -100) },
];
const isIncome = (line: ResultLine) => line.section === 'Income' || line.section === 'Other Income';
const yearTotal = (line: ResultLine) => line.months.reduce((sum, m) => sum + m, 0);

// What customers owe (A/R Aging Detail), with a partial payment, a credit
// memo, a pair that cancels out under two spellings, and an invoice without
// a number. Names spelled as the report spells them.
const AR_ITEMS: [string, string, string, string, string, number, number][] = [
  ['2025-11-03', 'Invoice', '1041', 'Dupont, Marie', '2025-12-03', 240_000, 140_000],
  ['2025-11-20', 'Invoice', '1047', 'Café Noël & Fils', '2025-12-20', 315_075, 315_075],
  ['2025-12-01', 'Invoice', '', 'O’Brien Landscaping LLC', '2025-12-31', 48_000, 48_000],
  ['2025-12-05', 'Credit Memo', '1049', 'Smith and Sons Inc', '', -25_000, -25_000],
  ['2025-12-10', 'Invoice', '1050', 'Smith & Sons, Inc.', '2026-01-09', 197_540, 197_540],
  ['2025-12-12', 'Invoice', '1052', 'Ng Brothers Inc', '2026-01-11', 60_000, 60_000],
  ['2025-12-15', 'Credit Memo', '1053', 'NG BROTHERS, INC.', '', -60_000, -60_000],
];
// What is owed to vendors (A/P Aging Detail, CSV), a vendor credit in brackets.
const AP_ITEMS: [string, string, string, string, string, number][] = [
  ['11/28/2025', 'Bill', 'B-778', 'Muller Werkzeug GmbH', '12/28/2025', 184_210],
  ['12/08/2025', 'Bill', '55-A', 'Ferreira and Filhos Lda', '01/07/2026', 96_000],
  ['12/14/2025', 'Vendor Credit', 'VC-3', "O'Neil Supply Co.", '', -12_500],
  ['12/18/2025', 'Bill', '9001', 'Acme Paper Inc', '01/17/2026', 31_125],
];
const AR_TOTAL = AR_ITEMS.reduce((sum, item) => sum + item[6], 0);
const AP_TOTAL = AP_ITEMS.reduce((sum, item) => sum + item[5], 0);

// The customer and vendor lists, as the books name them.
const CUSTOMERS = ['Dupont, Marie', 'Café Noël & Fils', 'O’Brien Landscaping, LLC', 'Smith & Sons, Inc.', 'Ng Brothers Inc', 'Zoë Åkesson'];
const VENDORS = ['Müller Werkzeug GmbH', 'Ferreira & Filhos Lda.', "O'Neil Supply Co.", 'Acme Paper, Inc.'];

// The trial balance as of December 31, 2025: debit positive. Retained
// earnings makes it balance, as it does in the old application.
const BALANCE_SHEET_LINES: [string, number][] = [
  ['Business Checking (4821)', 4_821_537],
  ['Épargne Savings (9012)', 1_200_000],
  ['Petty Cash', 25_000],
  ['Accounts Receivable (A/R)', AR_TOTAL],
  ['Inventory Asset', 648_000],
  ['Prepaid Insurance', 120_000],
  ['Équipement de bureau', 2_450_000],
  ['Vehicles', 3_100_000],
  ['Accumulated Depreciation', -845_000],
  ['Accounts Payable (A/P)', -AP_TOTAL],
  ['Visa Business Card (7788)', -234_118],
  ['Line of Credit', -1_000_000],
  ['Sales Tax Payable', -123_456],
  ['Equipment Loan', -1_875_000],
  ["Owner's Investment", -5_000_000],
  ["Owner's Draw", 2_400_000],
];
const RESULT_LINES: [string, number][] = RESULTS.map((line) => [line.file, isIncome(line) ? -yearTotal(line) : yearTotal(line)]);
const RETAINED = -[...BALANCE_SHEET_LINES, ...RESULT_LINES].reduce((sum, [, amount]) => sum + amount, 0);
const TRIAL_LINES: [string, number][] = [...BALANCE_SHEET_LINES, ['Retained Earnings', RETAINED], ...RESULT_LINES];
const NET_INCOME = -RESULT_LINES.reduce((sum, [, amount]) => sum + amount, 0);

// ---- the files, made the way the export guides say ------------------------

// 1234567 → "12,345.67", as reports write money.
const written = (cents: number) => {
  const text = (Math.abs(cents) / 100).toLocaleString('en-US', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return cents < 0 ? `-${text}` : text;
};
const csvCell = (text: string) => (/[",\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text);
const csv = (rows: readonly (readonly string[])[]) => Buffer.from(rows.map((row) => row.map(csvCell).join(',')).join('\r\n') + '\r\n');

const accountListFile = () =>
  xlsxWorkbook('Account List', [
    ['Atelier Dupont & Fils'],
    ['Account List'],
    [],
    ['Account', 'Type', 'Detail type', 'Description'],
    ...ACCOUNT_LIST.map((a): XlsxCell[] => [a.file, a.type, a.detail, '']),
  ]);

const trialBalanceFile = () => {
  const debits = TRIAL_LINES.reduce((sum, [, a]) => sum + Math.max(a, 0), 0);
  return csv([
    ['Atelier Dupont & Fils'],
    ['Trial Balance'],
    ['As of December 31, 2025'],
    ['', 'Debit', 'Credit'],
    ...TRIAL_LINES.map(([name, amount]) => [name, amount > 0 ? written(amount) : '', amount < 0 ? written(-amount) : '']),
    ['Payroll Liabilities', '0.00', '0.00'],
    ['TOTAL', `$${written(debits)}`, `$${written(debits)}`],
  ]);
};

const MONTHS = ['Jan', 'Feb', 'Mar', 'Apr', 'May', 'Jun', 'Jul', 'Aug', 'Sep', 'Oct', 'Nov', 'Dec'].map((m) => `${m} 2025`);

const plByMonthFile = () => {
  const rows: string[][] = [['Atelier Dupont & Fils'], ['Profit and Loss'], ['January - December 2025'], ['', ...MONTHS, 'Total']];
  for (const section of ['Income', 'Cost of Goods Sold', 'Expenses', 'Other Income', 'Other Expenses'] as const) {
    const lines = RESULTS.filter((line) => line.section === section);
    rows.push([section]);
    for (const line of lines) rows.push([line.file, ...line.months.map(written), written(yearTotal(line))]);
    rows.push([`Total ${section}`, ...MONTHS.map((_, m) => written(lines.reduce((s, l) => s + l.months[m], 0))), '']);
    if (section === 'Cost of Goods Sold') rows.push(['Gross Profit', ...MONTHS.map(() => '0.00'), '']);
  }
  rows.push(['Net Income', ...MONTHS.map(() => '0.00'), written(NET_INCOME)]);
  return csv(rows);
};

// A spreadsheet's "Unicode text": UTF-16 with its mark, tab-separated, title
// rows first.
const customersFile = () => {
  const lines = [
    'Customer Contact List',
    '',
    ['Customer', 'Phone Numbers', 'Email', 'Full Name'].join('\t'),
    ...CUSTOMERS.map((name, i) => [name.includes(',') ? `"${name}"` : name, `Phone: 555-01${10 + i}`, `c${i}@clients.test`, ''].join('\t')),
  ];
  return Buffer.concat([Buffer.from([0xff, 0xfe]), Buffer.from(lines.join('\r\n') + '\r\n', 'utf16le')]);
};

const vendorsFile = (locked = false) =>
  odsSpreadsheet('Vendors', [['Vendor', 'Email', 'Phone'], ...VENDORS.map((name, i) => [name, `v${i}@suppliers.test`, `555-02${10 + i}`])], locked);

const arAgingFile = () =>
  xlsxWorkbook('A/R Aging Detail', [
    ['Atelier Dupont & Fils'],
    ['A/R Aging Detail'],
    ['As of December 31, 2025'],
    ['Date', 'Transaction Type', 'Num', 'Customer', 'Due Date', 'Amount', 'Open Balance'],
    ...AR_ITEMS.map(([date, type, num, name, due, amount, open]): XlsxCell[] => [
      { date },
      type,
      num,
      name,
      due ? { date: due } : null,
      amount / 100,
      open / 100,
    ]),
    [null, null, null, 'Total', null, null, AR_TOTAL / 100],
  ]);

const apAgingFile = () =>
  csv([
    ['A/P Aging Detail'],
    ['As of December 31, 2025'],
    ['Date', 'Transaction Type', 'Num', 'Vendor', 'Due Date', 'Open Balance'],
    ...AP_ITEMS.map(([date, type, num, name, due, open]) => [date, type, num, name, due, open < 0 ? `(${written(-open)})` : written(open)]),
    ['', '', '', 'Total', '', written(AP_TOTAL)],
  ]);

const journalFile = () =>
  csv([
    ['Journal'],
    ['Date', 'Transaction Type', 'Num', 'Name', 'Memo/Description', 'Account', 'Debit', 'Credit'],
    ['01/06/2026', 'Invoice', '1060', 'Dupont, Marie', '', 'Accounts Receivable (A/R)', '1,250.00', ''],
    ['01/06/2026', 'Invoice', '1060', 'Dupont, Marie', 'Cabinet design', 'Services, Design & Installation', '', '1,250.00'],
    ['01/09/2026', 'Bill', 'B-801', 'Muller Werkzeug GmbH', '', 'Accounts Payable (A/P)', '', '412.30'],
    ['01/09/2026', 'Bill', 'B-801', 'Muller Werkzeug GmbH', 'Clamps', 'Repairs & Maintenance', '412.30', ''],
  ]);

// ---- reading the pages ----------------------------------------------------

// Report money as cents: "$1,234.56", "-1,234.56", "(1,234.56)".
const cents = (text: string) => {
  const t = text.replace(/[$,\s]/g, '');
  if (t === '' || t === '—') return 0;
  const negative = t.startsWith('-') || t.startsWith('(');
  return (negative ? -1 : 1) * Math.round(Number(t.replace(/[-()]/g, '')) * 100);
};

// The amount cells of the report row whose first cell reads `name` (as
// shown, account numbers hidden), as cents; null when there is no such row.
async function rowAmounts(page: Page, name: string): Promise<number[] | null> {
  const texts = await page.evaluate((wanted) => {
    for (const row of Array.from(document.querySelectorAll('main table tr'))) {
      const first = row.querySelector('td:not(.code-cell):not(.amount-cell), th:not(.code-cell):not(.amount-cell)') as HTMLElement | null;
      const label = (first?.innerText ?? '').replace(/^[▸▾]\s*/, '').trim();
      if (label === wanted) return Array.from(row.querySelectorAll('td.amount-cell')).map((cell) => (cell as HTMLElement).innerText);
    }
    return null;
  }, name);
  return texts === null ? null : texts.map(cents);
}

// The account names listed under a balance sheet group's title row.
async function groupAccounts(page: Page, title: string): Promise<string[]> {
  return page.evaluate((wanted) => {
    const rows = Array.from(document.querySelectorAll('main table tr')) as HTMLElement[];
    const start = rows.findIndex((row) => row.innerText.trim() === wanted);
    if (start < 0) return [];
    const names: string[] = [];
    for (const row of rows.slice(start + 1)) {
      const label = (row.querySelector('td:not(.code-cell):not(.amount-cell)') as HTMLElement | null)?.innerText.trim() ?? '';
      if (label.startsWith('Total ')) break;
      names.push(label);
    }
    return names;
  }, title);
}

describe('moving a real business in through the wizard', () => {
  const s = ledgerSession();
  const dialog = (page: Page) => page.locator('dialog[open]');
  const step = (page: Page, title: string) => page.getByRole('listitem', { name: title });
  const choose = (page: Page, name: string, buffer: Buffer) =>
    dialog(page).locator('input[type="file"]').setInputFiles({ name, mimeType: 'application/octet-stream', buffer });
  const toast = (page: Page, text: string) => page.getByText(text, { exact: true }).waitFor();
  const setDate = async (page: Page, label: string, date: string) => {
    const field = page.locator('.report-controls').getByRole('textbox', { name: new RegExp(`^${label}`) });
    await field.fill(date);
    await field.blur();
  };

  test('the wizard opens from Home, and a start date in the past sets the as-of date', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await s.go('Home');
    await page.getByRole('button', { name: "Here's how to bring everything over" }).click();
    await page.getByRole('heading', { name: 'Moving from another app', level: 1 }).waitFor();
    const field = step(page, 'Pick your start date').getByLabel('Start date');
    await field.fill('01/01/2026');
    await field.press('Tab');
    await step(page, 'Opening balances').getByText('A Trial Balance as of 12/31/2025 sets', { exact: false }).waitFor();
  });

  test('the account list comes in whole: two sub-accounts named Gas, and an Insurance under Vehicle Expenses beside the books’ own', async () => {
    const { page } = s;
    await step(page, 'Your chart of accounts').getByRole('button', { name: 'Import account list…' }).click();
    await choose(page, 'Account List.xlsx', accountListFile());
    const fresh = ACCOUNT_LIST.length - ALREADY_HERE.length;
    await dialog(page).getByText(`${fresh} of ${fresh} to add · ${ALREADY_HERE.length} already in your books`).waitFor();
    for (const name of ['Utilities: Gas', 'Vehicle Expenses: Gas', 'Vehicle Expenses: Insurance', 'Services, Design & Installation']) {
      await dialog(page).getByLabel(`Add ${name}`, { exact: true }).waitFor();
    }
    await dialog(page)
      .getByText("Bank and card accounts come in with no balance; the next step sets every account's opening balance from your Trial Balance.")
      .waitFor();
    await saveScreenshot(page, 'business-account-list');
    await dialog(page).getByRole('button', { name: `Add ${fresh} accounts` }).click();
    await toast(page, `Added ${fresh} accounts.`);
    const kinds = await s.select(
      "SELECT name, subtype, detail FROM accounts WHERE name IN ('Line of Credit', 'Equipment Loan', 'Visa Business Card') ORDER BY name",
    );
    expect(kinds).toEqual([
      { name: 'Equipment Loan', subtype: 'credit_card', detail: 'loan' },
      { name: 'Line of Credit', subtype: 'credit_card', detail: 'line_of_credit' },
      { name: 'Visa Business Card', subtype: 'credit_card', detail: 'credit_card' },
    ]);
  });

  test('the trial balance: a file too large, then a formula without its value, are refused with what to do; the real one matches every line', async () => {
    const { page } = s;
    await step(page, 'Opening balances').getByRole('button', { name: 'Import Trial Balance…' }).click();
    // Refused before a byte of it is read or sent.
    const calls: string[] = [];
    const noteCall = (request: { url: () => string }) => void calls.push(request.url());
    page.on('request', noteCall);
    await choose(page, 'Trial Balance (all years).xlsx', Buffer.alloc(21 * 1024 * 1024, 7));
    await dialog(page).getByText('That file is larger than 20 MB.').waitFor();
    page.off('request', noteCall);
    expect(calls.filter((url) => url.includes('spreadsheet_to_csv'))).toEqual([]);

    const formulas = xlsxWorkbook('Trial Balance', [
      ['', 'Debit', 'Credit'],
      ['Business Checking (4821)', 100, null],
      ['Sales', null, { formula: 'SUM(B2:B2)' }],
    ]);
    await choose(page, 'Trial Balance.xlsx', formulas);
    await dialog(page)
      .getByText(
        'Cell C3 of sheet “Trial Balance” holds a formula saved without its value; open the file in its spreadsheet program and save it again (or paste the values over the formulas), then choose it again.',
      )
      .waitFor();

    await choose(page, 'Trial Balance.csv', trialBalanceFile());
    await dialog(page).getByText(`${TRIAL_LINES.length} matched to your accounts · 1 with no balance left out`).waitFor();
    // No two lines of the file meet on one account.
    expect(await dialog(page).getByText(/their balances are added together/).count()).toBe(0);
    await saveScreenshot(page, 'business-trial-balance');
    await dialog(page).getByRole('button', { name: 'Set opening balances' }).click();
    await toast(page, `Set opening balances for ${TRIAL_LINES.length} accounts as of 12/31/2025. Import bank transactions from 01/01/2026 on.`);
  });

  test('the year so far splits into its months, Gas by Gas', async () => {
    const { page } = s;
    await step(page, 'The year so far, month by month').getByRole('button', { name: 'Import Profit and Loss by Month…' }).click();
    await choose(page, 'Profit and Loss by Month.csv', plByMonthFile());
    await dialog(page).getByText(`12 months (Jan 2025 to Dec 2025) · ${RESULTS.length} accounts matched`).waitFor();
    await dialog(page).getByText('Every account adds up to the year so far.', { exact: false }).waitFor();
    await saveScreenshot(page, 'business-months');
    await dialog(page).getByRole('button', { name: 'Split into months' }).click();
    await toast(page, 'Split the year so far into 12 months, Jan 2025 to Dec 2025. Balances on 12/31/2025 are the same.');
  });

  test('customers come from Unicode text and vendors from an OpenDocument spreadsheet; a locked one says so', async () => {
    const { page } = s;
    const parts = step(page, "Customers, vendors, and what's still open");
    await parts.getByRole('button', { name: 'Customers…' }).click();
    await choose(page, 'Customers.txt', customersFile());
    await dialog(page).getByText(`${CUSTOMERS.length} in the file: ${CUSTOMERS.length} new.`).waitFor();
    await dialog(page).getByRole('cell', { name: 'Dupont, Marie', exact: true }).waitFor();
    await saveScreenshot(page, 'business-customers');
    await dialog(page).getByRole('button', { name: `Import ${CUSTOMERS.length}` }).click();
    await toast(page, `Added ${CUSTOMERS.length} customers.`);

    await parts.getByRole('button', { name: 'Vendors…' }).click();
    await choose(page, 'Vendors.ods', vendorsFile(true));
    await dialog(page)
      .getByText('That spreadsheet is protected with a password; open it in its program, save a copy without the password, and choose that copy.')
      .waitFor();
    await choose(page, 'Vendors.ods', vendorsFile());
    await dialog(page).getByText(`${VENDORS.length} in the file: ${VENDORS.length} new.`).waitFor();
    await dialog(page).getByRole('button', { name: `Import ${VENDORS.length}` }).click();
    await toast(page, `Added ${VENDORS.length} vendors.`);
  });

  test('open invoices and bills find the customers and vendors however the reports spell them', async () => {
    const { page } = s;
    const parts = step(page, "Customers, vendors, and what's still open");
    await parts.getByRole('button', { name: 'Open invoices (A/R)…' }).click();
    await choose(page, 'AR Aging Detail.xlsx', arAgingFile());
    await dialog(page).getByText(`5 open invoices · 4 customers · ${written(AR_TOTAL)}`).waitFor();
    await dialog(page).getByText('Matches your Accounts Receivable opening balance exactly.').waitFor();
    await dialog(page).getByText('2 items for customers whose items cancel out (nothing owed) were left out.').waitFor();
    await saveScreenshot(page, 'business-open-invoices');
    await dialog(page).getByRole('button', { name: 'Add 5 invoices' }).click();
    await toast(page, 'Added 5 invoices for 4 customers; Accounts Receivable still totals the same.');

    await parts.getByRole('button', { name: 'Open bills (A/P)…' }).click();
    await choose(page, 'AP Aging Detail.csv', apAgingFile());
    await dialog(page).getByText(`4 open bills · 4 vendors · ${written(AP_TOTAL)}`).waitFor();
    await dialog(page).getByRole('button', { name: 'Add 4 bills' }).click();
    await toast(page, 'Added 4 bills for 4 vendors; Accounts Payable still totals the same.');
    // Every name became one payee, with its role, and no other.
    expect(await s.select('SELECT COUNT(*) AS n FROM payees')).toEqual([{ n: CUSTOMERS.length + VENDORS.length }]);
  });

  test('the journal since the start date brings in what never touched the bank, for the payees already here', async () => {
    const { page } = s;
    await step(page, 'Pick your start date').getByRole('button', { name: 'Catch up from the Journal…' }).click();
    await choose(page, 'Journal.csv', journalFile());
    await dialog(page).getByText('2 to bring in · 0 come with your bank files').waitFor();
    await dialog(page).getByRole('button', { name: 'Bring in 2' }).click();
    await toast(page, 'Brought in 2 transactions.');
    expect(await s.select('SELECT COUNT(*) AS n FROM payees')).toEqual([{ n: CUSTOMERS.length + VENDORS.length }]);
    expect(
      await s.select("SELECT t.reference, p.name FROM transactions t JOIN payees p ON p.id = t.payee_id WHERE t.reference IN ('1060', 'B-801') ORDER BY 1"),
    ).toEqual([
      { reference: '1060', name: 'Dupont, Marie' },
      { reference: 'B-801', name: 'Müller Werkzeug GmbH' },
    ]);
  });

  test('the trial balance as of the day before the start equals the file, line by line', async () => {
    const { page } = s;
    await s.go('All reports…', 'Reports');
    await page.getByRole('button', { name: /^Trial Balance/ }).click();
    await page.getByRole('heading', { name: 'Trial Balance' }).waitFor();
    await setDate(page, 'As of', '12/31/2025');
    await expect.poll(() => rowAmounts(page, 'Business Checking')).toEqual([4_821_537, 0]);
    await saveScreenshot(page, 'business-report-trial-balance');
    for (const [file, amount] of TRIAL_LINES) {
      const shown = await rowAmounts(page, booksName(file));
      expect(shown, file).not.toBeNull();
      expect(shown![0] - shown![1], file).toBe(amount);
    }
  });

  test('the balance sheet shows each account under its own kind, at the file’s figures', async () => {
    const { page } = s;
    await s.go('Balance Sheet', 'Reports');
    await page.getByRole('heading', { name: 'Balance Sheet' }).waitFor();
    await setDate(page, 'Date', '12/31/2025');
    await expect.poll(() => rowAmounts(page, 'Business Checking')).toEqual([4_821_537]);
    await saveScreenshot(page, 'business-report-balance-sheet');
    const liabilityOrEquity = (file: string) => BALANCE_SHEET_LINES.findIndex(([f]) => f === file) >= BALANCE_SHEET_LINES.findIndex(([f]) => f === 'Accounts Payable (A/P)');
    for (const [file, amount] of BALANCE_SHEET_LINES) {
      expect(await rowAmounts(page, booksName(file)), file).toEqual([liabilityOrEquity(file) ? -amount : amount]);
    }
    expect(await rowAmounts(page, 'Retained Earnings')).toEqual([-RETAINED]);
    expect(await rowAmounts(page, 'Net income (this year)')).toEqual([NET_INCOME]);
    expect(await groupAccounts(page, 'Credit cards')).toEqual(['Visa Business Card']);
    expect(await groupAccounts(page, 'Lines of credit')).toEqual(['Line of Credit']);
    expect(await groupAccounts(page, 'Long-term liabilities')).toEqual(['Equipment Loan']);
  });

  test('the A/R and A/P aging on that day owe what the files say, customer by customer', async () => {
    const { page } = s;
    const owed = (items: [string, number][], names: readonly string[]) =>
      names.map((name) => [name, items.filter(([n]) => n === name).reduce((sum, [, open]) => sum + open, 0)] as const).filter(([, total]) => total !== 0);
    // The report's spellings, each the payee the books know it as.
    const customerOf: Record<string, string> = {
      'Dupont, Marie': 'Dupont, Marie',
      'Café Noël & Fils': 'Café Noël & Fils',
      'O’Brien Landscaping LLC': 'O’Brien Landscaping, LLC',
      'Smith and Sons Inc': 'Smith & Sons, Inc.',
      'Smith & Sons, Inc.': 'Smith & Sons, Inc.',
      'Ng Brothers Inc': 'Ng Brothers Inc',
      'NG BROTHERS, INC.': 'Ng Brothers Inc',
    };
    const vendorOf: Record<string, string> = {
      'Muller Werkzeug GmbH': 'Müller Werkzeug GmbH',
      'Ferreira and Filhos Lda': 'Ferreira & Filhos Lda.',
      "O'Neil Supply Co.": "O'Neil Supply Co.",
      'Acme Paper Inc': 'Acme Paper, Inc.',
    };
    const customers = owed(AR_ITEMS.map((i) => [customerOf[i[3]], i[6]]), CUSTOMERS);
    const vendors = owed(AP_ITEMS.map((i) => [vendorOf[i[3]], i[5]]), VENDORS);
    for (const [label, parties, total] of [['A/R Aging', customers, AR_TOTAL], ['A/P Aging', vendors, AP_TOTAL]] as const) {
      await s.go('All reports…', 'Reports');
      await page.getByRole('button', { name: new RegExp(`^${label}`) }).first().click();
      await page.getByRole('heading', { name: label }).waitFor();
      await setDate(page, 'Date', '12/31/2025');
      await expect.poll(async () => (await rowAmounts(page, 'Total'))?.at(-1)).toBe(total);
      await saveScreenshot(page, `business-report-${label.slice(0, 3).replace('/', '').toLowerCase()}-aging`);
      for (const [name, amount] of parties) expect((await rowAmounts(page, name))?.at(-1), name).toBe(amount);
      expect(await page.getByText(/comes from entries made directly to that account/).count()).toBe(0);
    }
  });

  test('the profit and loss of 2025 by month equals the file, month by month', async () => {
    const { page } = s;
    await s.go('Profit & Loss', 'Reports');
    await page.getByRole('heading', { name: 'Profit & Loss' }).waitFor();
    await setDate(page, 'From', '01/01/2025');
    await setDate(page, 'To', '12/31/2025');
    await page.locator('.report-controls').getByRole('button', { name: 'Customize' }).click();
    await page.getByRole('dialog', { name: 'Customize' }).getByLabel('Columns').selectOption('month');
    await page.keyboard.press('Escape');
    await expect.poll(async () => (await rowAmounts(page, 'Sales'))?.length).toBe(13);
    await saveScreenshot(page, 'business-report-profit-loss-months');
    for (const line of RESULTS) {
      const name = booksName(line.file);
      expect(await rowAmounts(page, name), name).toEqual([...line.months, yearTotal(line)]);
    }
  });

  test("Home's cards and checklist: the card total leaves the line of credit out, and the settings confirm as they stand", async () => {
    const { page } = s;
    await s.go('Home');
    const card = page.getByRole('button', { name: 'Credit cards', exact: true });
    await expect.poll(() => card.textContent()).toContain(`$${written(234_118)}`);
    await saveScreenshot(page, 'business-home');
    await page.getByRole('button', { name: 'Confirm your settings' }).click();
    const save = page.getByRole('form', { name: 'You' }).getByRole('button', { name: 'Save' });
    expect(await save.isDisabled()).toBe(false);
    await save.click();
    await page.getByText('Saved your settings.').waitFor();
    await s.go('Home');
    await expect
      .poll(() => page.locator('.setup-step', { hasText: 'Confirm your settings' }).getAttribute('class'))
      .toMatch(/done/);
  });
});
