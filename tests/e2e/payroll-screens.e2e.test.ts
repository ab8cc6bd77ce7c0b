import type { Locator, Page } from 'playwright-core';
import { describe, expect, test } from 'vitest';
import { saveScreenshot } from './harness';
import { dismissWelcome, ledgerSession, STARTER } from './ledgerSession';

// Payroll as a new user meets it in Chromium: an employee, a pay schedule, a
// payroll service's report imported (and imported again), a payroll entered
// by hand with Social Security and Medicare prefilled from the year's wages,
// a tax payment, and the payroll reports across the quarter in which Ann
// passes the Social Security wage base (184,500.00 in 2026).
//
// Ann is paid 100,000.00 in March and 60,000.00 in June and September: by
// September her year's wages are 220,000.00, so only 24,500.00 of that
// paycheck is Social Security wages and 20,000.00 is over the Additional
// Medicare threshold. The report prints the employer's Social Security and
// Medicare in a second pair of columns and names people "Last, First".
const SERVICE_REPORT = [
  'Acme Payroll Service,,,,',
  'Payroll Register 2026,,,,',
  'Employee,Pay Date,Check #,Hours,Regular Pay,Federal Income Tax,Social Security,Medicare,Social Security,Medicare,Net Pay',
  '"Lee, Ann",03/27/2026,1001,,"100,000.00",20000.00,6200.00,1450.00,6200.00,1450.00,"72,350.00"',
  '"Lee, Ann",06/26/2026,1002,,60000.00,12000.00,3720.00,870.00,3720.00,870.00,43410.00',
  '"Lee, Ann",09/25/2026,1003,,60000.00,12000.00,1519.00,1050.00,1519.00,870.00,45431.00',
  '"Tran, Bo",09/25/2026,1004,40,800.00,-80.00,49.60,11.60,49.60,11.60,658.80',
].join('\n');

describe('payroll screens', () => {
  const s = ledgerSession();

  const dialog = (page: Page, name: string) => page.locator('dialog[open]').filter({ has: page.getByRole('heading', { name }) });
  const openPaychecks = () => s.go('Paychecks', 'Payroll');
  // One of the payroll reports, from the Paychecks page's Reports menu.
  const openReport = async (name: string) => {
    await openPaychecks();
    await s.page.locator('.paychecks-page').getByRole('button', { name: 'Reports' }).click();
    await s.page.getByRole('menuitem', { name }).click();
  };
  const closeDialog = async (box: Locator) => {
    await box.getByRole('button', { name: 'Cancel' }).click();
    const discard = s.page.getByRole('button', { name: 'Discard' });
    if (await discard.isVisible().catch(() => false)) await discard.click();
    await box.waitFor({ state: 'detached' });
  };
  const importReport = async () => {
    const page = s.page;
    await page.getByRole('button', { name: 'Import payroll…' }).click();
    const importer = dialog(page, 'Import payroll');
    await importer.locator('input[type="file"]').setInputFiles({ name: 'register.csv', mimeType: 'text/csv', buffer: Buffer.from(SERVICE_REPORT) });
    return importer;
  };

  test('adding an employee, whose SSN shows only as its last four', async () => {
    const { page } = s;
    await dismissWelcome(page);
    // SSNs are saved only protected, so the company is protected first.
    await s.ok('secure_enable', { kind: 'password', password: 'correct horse battery' });
    const checking = (await s.ok('new_row_id', { table: 'accounts' })) as number;
    await s.write({ sql: "INSERT INTO accounts (id, code, name, type, subtype, detail) VALUES ($1, '1000', 'Checking', 'asset', 'bank', 'checking')", params: [checking] });

    await s.go('Employees', 'Payroll');
    await page.getByText('No employees yet. Add one, or import your list from QuickBooks or a spreadsheet.').waitFor();
    await page.getByRole('button', { name: 'New employee' }).click();
    const form = dialog(page, 'New employee');
    await form.getByLabel('First name').fill('Ann');
    await form.getByLabel('Last name').fill('Lee');
    expect(await form.getByLabel('Display name').inputValue()).toBe('Ann Lee');
    await form.getByLabel('Social Security number').fill('12345678');
    await form.getByRole('button', { name: 'Add employee' }).click();
    await form.getByText('An SSN is 9 digits.').waitFor();
    await form.getByLabel('Social Security number').fill('123456789');
    await form.getByLabel('Type', { exact: true }).selectOption('salary');
    expect(await form.getByLabel('Name on pay stubs').inputValue()).toBe('Salary');
    await form.getByLabel('Per year').fill('52000');
    await form.getByLabel('Pay schedule').selectOption('weekly');
    await form.getByRole('button', { name: 'Add employee' }).click();
    await page.getByText('Added Ann Lee.').waitFor();

    // Her page opens; the number is masked until asked for.
    await page.getByRole('heading', { name: 'Ann Lee' }).waitFor();
    const details = page.getByRole('region', { name: 'Payroll details' });
    await details.getByText('••6789').waitFor();
    expect(await page.locator('body').innerText()).not.toContain('123-45-6789');
    await details.getByRole('button', { name: 'Show numbers' }).click();
    await details.getByText('123-45-6789').waitFor();
    expect(await s.select('SELECT ssn, pay_schedule FROM employees')).toEqual([{ ssn: expect.stringMatching(/^enc1:[A-Za-z0-9+/]+=*:6789$/), pay_schedule: 'weekly' }]);
    // The audit log keeps only the last four.
    const audit = JSON.stringify(await s.select("SELECT * FROM audit_log WHERE table_name = 'employees'"));
    expect(audit).not.toContain('123-45-6789');
  });

  test('setting the pay schedule', async () => {
    const { page } = s;
    await openPaychecks();
    await page.getByText('Wendrosil works with your payroll service.', { exact: false }).waitFor();
    await page.getByRole('button', { name: 'Set pay schedule' }).click();
    const box = dialog(page, 'Pay schedule');
    await box.getByLabel('How often').selectOption('weekly');
    await box.getByLabel('Next payday').fill('2026-12-18');
    await box.getByLabel('Days from the end of the pay period to payday').fill('61');
    await box.getByRole('button', { name: 'Save' }).click();
    await box.getByText('Enter the days from the end of the pay period to payday, from 0 to 60.').waitFor();
    await box.getByLabel('Days from the end of the pay period to payday').fill('0');
    await box.getByText('12/18/2026 pays 12/12/2026 – 12/18/2026').waitFor();
    await box.getByRole('button', { name: 'Save' }).click();
    await page.getByText('Pay schedule saved.').waitFor();
    await page.getByText('Set your pay schedule').waitFor({ state: 'detached' });
  });

  test("a payroll service's report imports once; the second time its paychecks are left alone", async () => {
    const { page } = s;
    let importer = await importReport();
    await importer.getByText('3 payrolls · 4 paychecks · 03/27/2026 – 09/25/2026').waitFor();
    await importer.getByText('New employees to add: Bo Tran.').waitFor();
    await saveScreenshot(page, 'payroll-import');
    await importer.getByRole('button', { name: 'Import 4 paychecks' }).click();
    await page.getByText('Imported 3 payrolls (4 paychecks); added 1 employee.').waitFor();
    await page.getByText('Added 1 employee from the import: Bo Tran.', { exact: false }).waitFor();
    // Ann's stubs keep the employer's pair apart from what was withheld.
    expect(
      await s.select(
        `SELECT l.type, l.code, l.amount FROM paycheck_lines l JOIN transactions t ON t.id = l.transaction_id
          WHERE t.date = '2026-09-25' AND t.reference = '1003' AND l.code IN ('social_security', 'medicare') ORDER BY l.position`,
      ),
    ).toEqual([
      { type: 'employee_tax', code: 'social_security', amount: 151900 },
      { type: 'employee_tax', code: 'medicare', amount: 105000 },
      { type: 'employer_tax', code: 'social_security', amount: 151900 },
      { type: 'employer_tax', code: 'medicare', amount: 87000 },
    ]);
    expect(await s.select("SELECT COUNT(*) AS n FROM pay_runs WHERE source = 'import'")).toEqual([{ n: 3 }]);

    importer = await importReport();
    await importer.getByText('4 paychecks are already recorded and will be left alone.').waitFor();
    expect(await importer.getByRole('button', { name: 'Import', exact: true }).isDisabled()).toBe(true);
    await closeDialog(importer);
    expect(await s.select('SELECT COUNT(*) AS n FROM paychecks')).toEqual([{ n: 4 }]);
  });

  test('a payroll by hand starts with Social Security and Medicare from the year’s earlier wages, and reopens', async () => {
    const { page } = s;
    await page.getByRole('button', { name: 'More ways to add payrolls' }).click();
    await page.getByRole('menuitem', { name: 'Record payroll' }).click();
    await page.getByRole('heading', { name: 'Record payroll' }).waitFor();
    await page.getByLabel('Print later').setChecked(false);
    const ann = page.getByRole('region', { name: 'Paycheck for Ann Lee' });
    // 52,000.00 a year, weekly; 220,000.00 already paid this year: no Social
    // Security, and Medicare with the 0.9% above 200,000.00.
    await expect.poll(() => ann.getByLabel('Salary', { exact: true }).inputValue()).toBe('1,000.00');
    expect(await ann.getByLabel('Social Security withheld').inputValue()).toBe('');
    expect(await ann.getByLabel('Medicare withheld').inputValue()).toBe('23.50');
    expect(await ann.getByLabel('Employer Medicare').inputValue()).toBe('14.50');
    await ann.getByLabel('Federal income tax withheld').fill('100.00');
    // Bo has no pay set up yet: he is left out of this one.
    const bo = page.getByRole('region', { name: 'Paycheck for Bo Tran' });
    await bo.getByText('No pay set up for them.', { exact: false }).waitFor();
    await bo.getByRole('checkbox', { name: 'Bo Tran' }).uncheck();
    const effects = page.getByRole('region', { name: 'What this payroll does' });
    await effects.getByText('Decreases Checking by 876.50', { exact: false }).waitFor();
    await effects.getByRole('button', { name: 'Ledger view' }).click();
    await effects.getByRole('row', { name: 'Total 1,014.50 1,014.50' }).waitFor();
    await saveScreenshot(page, 'payroll-form');
    await page.getByRole('button', { name: 'Save payroll' }).click();
    await page.getByText('Payroll for 12/18/2026 saved: 1 paycheck, $876.50 net pay.').waitFor();

    // From the Paychecks page…
    await page.getByRole('row', { name: /12\/18\/2026/ }).click();
    await page.getByRole('heading', { name: 'Payroll · 12/18/2026' }).waitFor();
    const saved = page.getByRole('region', { name: 'Paycheck for Ann Lee' });
    expect(await saved.getByLabel('Medicare withheld').inputValue()).toBe('23.50');
    expect(await saved.getByLabel('Federal income tax withheld').inputValue()).toBe('100.00');
    await page.getByRole('button', { name: 'Cancel' }).click();
    await page.getByRole('heading', { name: 'Paychecks' }).waitFor();

    // …and from the bank's register.
    await s.go('Chart of Accounts', 'Books');
    await page.getByRole('row', { name: /^1000 Checking/ }).click();
    await page.getByRole('row', { name: /12\/18\/2026.*Ann Lee/ }).click();
    await page.getByRole('heading', { name: 'Payroll · 12/18/2026' }).waitFor();
    await page.getByRole('button', { name: 'Cancel' }).click();
  });

  test('a tax payment lowers what is owed now', async () => {
    const { page } = s;
    await s.go('Payroll taxes', 'Payroll');
    const owedNow = page.getByRole('group', { name: 'Owed now' });
    await owedNow.getByText('$73,778.40').waitFor();
    await page.getByRole('button', { name: 'Record payment' }).first().click();
    const box = dialog(page, 'Record payroll tax payment');
    await box.getByLabel('Amount').fill('35300.00');
    await box.getByLabel('Paid to').fill('IRS');
    await box.getByRole('button', { name: 'Record payment' }).click();
    await page.getByText('Recorded 35,300.00 paid for federal income tax, social security, medicare.').waitFor();
    await owedNow.getByText('$38,478.40').waitFor();
    await page.getByRole('region', { name: 'Payments' }).getByRole('row', { name: /IRS/ }).waitFor();
  });

  test('the W-2 and 941 figures across the quarter Ann passes the wage base; SSNs only as their last four', async () => {
    const { page } = s;
    await openReport('Wages for W-2s and 941s');
    await page.getByRole('heading', { name: 'Wages for W-2s and 941s' }).waitFor();
    await page.getByLabel('Calendar year').selectOption('2026');
    await page.getByLabel('Period').selectOption('3');
    // Ann: 24,500.00 of Social Security wages and 20,000.00 over the
    // Additional Medicare threshold; Bo 800.00.
    await page.getByRole('row', { name: /Ann Lee ••6789 60,000\.00 60,000\.00 12,000\.00 24,500\.00 1,519\.00 60,000\.00 1,050\.00/ }).waitFor();
    await page.getByRole('row', { name: /Bo Tran — 800\.00/ }).waitFor();
    const form941 = page.getByRole('region', { name: 'Form 941, Q3 2026' });
    await form941.getByRole('row', { name: /Line 5a · Social Security wages, × 12\.4% 25,300\.00 3,137\.20/ }).waitFor();
    await form941.getByRole('row', { name: /Line 5d · Wages subject to Additional Medicare, × 0\.9% 20,000\.00 180\.00/ }).waitFor();
    await saveScreenshot(page, 'payroll-wages');
    // In the fourth quarter she is past the base: none of her pay is Social Security wages.
    await page.getByLabel('Period').selectOption('4');
    // With no Social Security wages in the quarter at all, the column is left out.
    await page.getByRole('row', { name: /Ann Lee ••6789 1,000\.00 1,000\.00 100\.00 1,000\.00 23\.50/ }).waitFor();
    expect(await page.getByRole('columnheader', { name: /Social Security wages/ }).count()).toBe(0);
    expect(await page.locator('body').innerText()).not.toContain('123-45-6789');
  });

  test('the W-2 report offers every year back to the books’ first transaction', async () => {
    const { page } = s;
    await s.save({ kind: 'journal', date: '2024-06-01', memo: 'Earlier books', splits: [{ accountId: STARTER.officeSupplies, amount: 1000 }, { accountId: STARTER.sales, amount: -1000 }] });
    await openReport('Wages for W-2s and 941s');
    const year = page.getByLabel('Calendar year');
    await expect.poll(() => year.locator('option').allInnerTexts()).toEqual(['2026', '2025', '2024']);
    await year.selectOption('2025');
    await page.getByText('No paychecks in 2025.', { exact: true }).waitFor();
  });

  test('Payroll summary, Payroll details and Payroll tax liability', async () => {
    const { page } = s;
    const customPeriod = async (from: string, to: string) => {
      await page.getByLabel('From', { exact: true }).fill(from);
      await page.getByLabel('From', { exact: true }).press('Tab');
      await page.getByLabel('To', { exact: true }).fill(to);
      await page.getByLabel('To', { exact: true }).press('Tab');
    };
    await openReport('Payroll summary');
    await page.getByRole('heading', { name: 'Payroll summary' }).waitFor();
    await customPeriod('07/01/2026', '09/30/2026');
    await page.getByRole('row', { name: /Ann Lee · 1 paycheck 60,000\.00 12,000\.00 1,519\.00 1,050\.00 45,431\.00 1,519\.00 870\.00 62,389\.00/ }).waitFor();
    await page.getByRole('row', { name: /Bo Tran · 1 paycheck 40 800\.00/ }).waitFor();
    await page.getByRole('row', { name: /^Total 40 60,800\.00/ }).waitFor();
    // "Last payroll" is the day of the newest paycheck: the payroll by hand.
    await page.getByLabel('Period').selectOption({ label: 'Last payroll' });
    await expect.poll(() => page.getByLabel('From', { exact: true }).inputValue()).toBe('12/18/2026');
    expect(await page.getByLabel('To', { exact: true }).inputValue()).toBe('12/18/2026');
    await page.getByRole('row', { name: /^Ann Lee · 1 paycheck .*1,000\.00/ }).waitFor();
    expect(await page.getByRole('row', { name: /Bo Tran/ }).count()).toBe(0);

    // Details open on the period chosen last, the last payroll.
    await openReport('Payroll details');
    await page.getByRole('heading', { name: 'Payroll details' }).waitFor();
    await page.getByRole('row', { name: /^12\/18\/2026 · Ann Lee/ }).waitFor();
    expect(await page.getByLabel('Period').inputValue()).toBe('last-payroll');
    await customPeriod('09/25/2026', '09/25/2026');
    await page.getByRole('row', { name: '09/25/2026 · Ann Lee · 1003' }).waitFor();
    await page.getByRole('row', { name: /Social Security Withheld\s+\(1,519\.00\)|Social Security Withheld\s+-1,519\.00/ }).first().waitFor();
    await page.getByRole('row', { name: /Total · 2 paychecks/ }).waitFor();

    await page.getByRole('row', { name: '09/25/2026 · Bo Tran · 1004' }).click();
    await page.getByRole('heading', { name: 'Payroll · 09/25/2026' }).waitFor();
    await page.getByRole('button', { name: 'Cancel' }).click();

    await s.go('Payroll taxes', 'Payroll');
    await page.getByRole('button', { name: 'Tax liability report' }).click();
    await page.getByRole('heading', { name: 'Payroll tax liability' }).waitFor();
    await customPeriod('10/01/2026', '12/31/2026');
    await page.getByRole('row', { name: /Federal income tax, Social Security, Medicare 73,640\.40 138\.00 35,300\.00 38,478\.40/ }).waitFor();
  });
});
