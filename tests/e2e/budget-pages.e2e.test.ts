import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// Budgets and saved reports in Chromium: a budget typed into the editor and
// saved, compared with the books over part of a month; a budget imported
// from a spreadsheet; a profit and loss saved as a custom report, then
// duplicated from the Reports page.
describe('budget and saved report pages', () => {
  const s = ledgerSession();

  // The import dialog, reached from the Reports page.
  const openImport = async () => {
    await dismissWelcome(s.page);
    await s.go('All reports…', 'Reports');
    await s.page.getByRole('button', { name: /^Budgets/ }).click();
    await s.page.getByRole('button', { name: 'Import' }).click();
    return s.page.locator('dialog[open]');
  };

  test('a budget of 3,100.00 for March compares as 1,000.00 over March 1–10', async () => {
    const { page } = s;
    await dismissWelcome(page);
    await s.save({ kind: 'journal', date: '2026-03-05', splits: [{ accountId: STARTER.officeSupplies, amount: 40_000 }, { accountId: 8, amount: -40_000 }] });
    await s.go('All reports…', 'Reports');
    await page.getByRole('button', { name: /^Budgets/ }).click();
    await page.getByRole('heading', { name: 'Budgets' }).waitFor();
    await page.getByText('No budgets yet.', { exact: false }).waitFor();
    await page.getByRole('button', { name: 'New budget' }).click();
    await page.getByRole('heading', { name: 'New budget' }).waitFor();
    await page.getByLabel('Fiscal year').selectOption({ label: '2026' });
    await page.getByLabel('Name', { exact: true }).fill('Spring plan');
    const march = page.getByLabel('Office Supplies, Mar 2026');
    await march.fill('3100');
    await march.blur();
    await expect.poll(() => march.inputValue()).toBe('3,100.00');
    await saveScreenshot(page, 'budget-editor');
    await page.getByRole('button', { name: 'Save budget' }).click();
    await page.getByRole('heading', { name: 'Budgets' }).waitFor();
    await page.getByRole('cell', { name: 'Spring plan', exact: true }).waitFor();
    expect(await s.select('SELECT month, amount FROM budget_lines')).toEqual([{ month: '2026-03', amount: 310_000 }]);

    await page.getByRole('button', { name: 'Budget vs. Actual' }).click();
    await page.getByRole('heading', { name: 'Budget vs. Actual' }).waitFor();
    await page.locator('.report-controls').getByLabel('Period').selectOption('custom');
    for (const [label, date] of [['From', '03/01/2026'], ['To', '03/10/2026']]) {
      const field = page.locator('.report-controls').getByRole('textbox', { name: new RegExp(`^${label}`) });
      await field.fill(date);
      await field.blur();
    }
    const supplies = page.locator('tr', { has: page.locator('td', { hasText: /^Office Supplies$/ }) });
    // Actual, budget, over budget, % of budget.
    await expect.poll(async () => (await supplies.locator('td.amount-cell').allTextContents()).map((t) => t.trim())).toEqual([
      '400.00',
      '1,000.00',
      '(600.00)',
      '40.0%',
    ]);
    await saveScreenshot(page, 'budget-vs-actual');

    // By month over the whole year: 13 periods of four columns print three
    // periods to a page, five pages in place of the screen's table.
    await page.locator('.report-controls').getByLabel('Period').selectOption({ label: 'Whole year' });
    await page.getByRole('button', { name: 'Customize' }).click();
    await page.getByRole('dialog', { name: 'Customize' }).getByLabel('Columns').selectOption({ label: 'Months' });
    await page.keyboard.press('Escape');
    await page.locator('.bva-print-page').first().waitFor({ state: 'attached' });
    const shown = () => page.evaluate(() => ({
      screen: [...document.querySelectorAll('.bva-screen table.statement')].filter((t) => t.getClientRects().length > 0).length,
      pages: [...document.querySelectorAll('.bva-print-page table.statement')].filter((t) => t.getClientRects().length > 0).length,
    }));
    expect(await shown()).toEqual({ screen: 1, pages: 0 });
    await page.emulateMedia({ media: 'print' });
    try {
      expect(await shown()).toEqual({ screen: 0, pages: 5 });
      const headers = await page.locator('.bva-print-page').evaluateAll((pages) =>
        pages.map((p) => [...p.querySelectorAll('thead tr:first-child th')].map((th) => th.textContent?.trim()).filter(Boolean)),
      );
      expect(headers[0]).toEqual(['Jan 2026', 'Feb 2026', 'Mar 2026']);
      expect(headers[4]).toEqual(['Total']);
    } finally {
      await page.emulateMedia({ media: 'screen' });
    }
    await page.getByRole('button', { name: 'Customize' }).click();
    await page.getByRole('dialog', { name: 'Customize' }).getByLabel('Columns').selectOption({ label: 'Total only' });
    await page.keyboard.press('Escape');
  });

  test('a budget imported from a spreadsheet saved as text', async () => {
    const { page } = s;
    const dialog = await openImport();
    // The guide says where each old app keeps a budget by month.
    await dialog.getByRole('button', { name: 'Where do I find this?' }).click();
    const guide = dialog.getByRole('region', { name: 'How to get a file' });
    await guide.getByLabel('From').selectOption('sheet');
    await guide.getByText('Head the columns for the months like Jan 2027, Feb 2027, and so on, one column per month.').waitFor();
    await dialog.getByRole('button', { name: 'Hide steps' }).click();
    const sheet = ['Account\tJul 2026\tAug 2026\tTotal', '4000 - Sales\t1,000.00\t500.00\t1500', 'Total Income\t1000\t500\t1500', 'Mystery\t5\t\t5'].join('\n');
    await dialog.getByLabel('Budget from your old app').setInputFiles({ name: 'plan.txt', mimeType: 'text/plain', buffer: Buffer.from(sheet) });
    await dialog.getByText('1 of 2 rows matched to an account').waitFor();
    expect(await dialog.getByRole('textbox').first().inputValue()).toBe('FY 2027 Budget');
    await dialog.getByRole('button', { name: 'Import budget' }).click();
    await page.getByRole('heading', { name: 'FY 2027 Budget' }).waitFor();
    const [imported] = (await s.select("SELECT id, start_month FROM budgets WHERE name = 'FY 2027 Budget'")) as { id: number; start_month: string }[];
    expect(imported.start_month).toBe('2026-07');
    expect(await s.select('SELECT account_id, month, amount FROM budget_lines WHERE budget_id = $1 ORDER BY month', [imported.id])).toEqual([
      { account_id: STARTER.sales, month: '2026-07', amount: 100_000 },
      { account_id: STARTER.sales, month: '2026-08', amount: 50_000 },
    ]);
  });

  test('a workbook the back end cannot read shows its failure as it comes', async () => {
    const dialog = await openImport();
    await dialog.getByLabel('Budget from your old app').setInputFiles({ name: 'plan.xlsx', mimeType: 'application/octet-stream', buffer: Buffer.from('not a workbook') });
    const failure = dialog.locator('[role="alert"]');
    await failure.waitFor();
    const answer = await s.app.call('spreadsheet_to_csv', { bytes: Array.from(Buffer.from('not a workbook')) });
    expect(answer.status).toBe(400);
    expect(await failure.textContent()).toBe(answer.body);
    await dialog.getByRole('button', { name: 'Cancel' }).click();
  });

  test('a profit and loss saved as a custom report, then duplicated after itself', async () => {
    const { page } = s;
    await dismissWelcome(page);
    // Before any is saved, the Reports page shows where the Save button is.
    await s.go('All reports…', 'Reports');
    const hint = page.locator('.report-card-hint');
    await hint.getByText('Customize select reports, then Save them to see them here.').waitFor();
    expect(await hint.locator('svg.save-icon').count()).toBe(1);
    await s.go('Profit & Loss', 'Reports');
    await page.getByRole('heading', { name: 'Profit & Loss' }).waitFor();
    await page.getByRole('button', { name: 'Save', exact: true }).click();
    const dialog = page.locator('dialog[open]');
    await dialog.getByText("Year to date, worked out fresh each time you open it. It's kept under Custom reports on the Reports page, with this report's choices and filters.").waitFor();
    await dialog.getByLabel('Name').fill('Owner view');
    await dialog.getByRole('button', { name: 'Save' }).click();
    await page.getByRole('heading', { name: 'Owner view' }).waitFor();
    await page.getByRole('button', { name: '✓ Saved' }).waitFor();

    await s.go('All reports…', 'Reports');
    await page.getByRole('button', { name: 'Actions for Owner view' }).click();
    await page.getByRole('menuitem', { name: 'Duplicate' }).click();
    await expect.poll(() => page.locator('.custom-report-card .report-card-title').allTextContents()).toEqual(['Owner view', 'Owner view (copy)']);
    await page.getByRole('button', { name: 'Owner view (copy)', exact: true }).click();
    await page.getByRole('heading', { name: 'Owner view (copy)' }).waitFor();
  });
});
