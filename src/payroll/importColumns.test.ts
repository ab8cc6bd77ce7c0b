import { describe, expect, it } from 'vitest';
import { columnRolesToSave, detectColumns, emptyRoleCounts, headerKey, roleForHeader, taxCodeFromLabel } from './importColumns';

describe('roleForHeader', () => {
  it.each([
    ['Employee', 'employee'],
    ['Team Member', 'employee'],
    ['First Name', 'first_name'],
    ['Surname', 'last_name'],
    ['Pay Period', 'period'],
    ['Period Start Date', 'period_start'],
    ['Through', 'period_end'],
    ['Check Date', 'pay_date'],
    ['Date', 'pay_date'],
    ['Check #', 'reference'],
    ['Check No.', 'reference'],
    ['Total Hours', 'hours'],
    ['Taxes Withheld', 'employee_tax_total'],
    ['Total Employer Taxes', 'employer_tax_total'],
    ['Total Employer Cost', 'ignore'],
    ['Adjusted Gross', 'ignore'],
    ['Net Pay', 'net'],
    ['Check Amount', 'net'],
    ['Gross Earnings', 'gross'],
    ['Total Gross', 'gross'],
    ['YTD Gross', 'ignore'],
    ['Gross Pay Year to Date', 'ignore'],
    ['FUTA', 'employer_tax:futa'],
    ['SUI', 'employer_tax:suta'],
    ['SUI EE', 'employee_tax:local'],
    ['Additional Medicare', 'employee_tax:medicare'],
    ['Social Security Employee', 'employee_tax:social_security'],
    ['Medicare ER', 'employer_tax:medicare'],
    ['FIT', 'employee_tax:federal_income'],
    ['Fed Income Tax', 'employee_tax:federal_income'],
    ['CA ETT', 'employer_tax:other_state'],
    ['Employer SDI', 'employer_tax:other_state'],
    ['SDI', 'employee_tax:local'],
    ['State Income Tax', 'employee_tax:state_income'],
    ['SIT', 'employee_tax:state_income'],
    ['City Tax', 'employee_tax:local'],
    ['401(k)', 'deduction'],
    ['401(k) Employer Match', 'ignore'],
    ['Health Insurance', 'deduction'],
    ['Mileage Reimbursement', 'earning:reimbursement'],
    ['OT', 'earning:overtime'],
    ['Salary', 'earning:salary'],
    ['Bonus', 'earning:bonus'],
    ['Commission', 'earning:commission'],
    ['Regular Pay', 'earning:hourly'],
    ['Wages', 'earning:hourly'],
    ['Tips', 'earning:other'],
    ['PTO', 'earning:other'],
    ['Department', 'ignore'],
    ['', 'ignore'],
    ['Employee Taxes - Federal Income Tax', 'employee_tax:federal_income'],
    ['Employer Taxes - Total', 'employer_tax_total'],
    ['Employer Taxes - FUTA', 'employer_tax:futa'],
    ['Employer Taxes - CA ETT', 'employer_tax:other_state'],
    ['Employee Taxes - Total', 'employee_tax_total'],
    ['Gross Pay - Salary', 'earning:salary'],
    ['Gross Pay - Sal. Adj', 'earning:salary'],
    ['Gross Pay - Shift Premium', 'earning:other'],
    ['Gross Pay - Total', 'gross'],
    ['Deductions - Dental', 'deduction'],
    ['Employer Contributions - 401k', 'ignore'],
    ['Adjusted Gross - Total', 'ignore'],
  ])('%s → %s', (header, role) => {
    expect(roleForHeader(header, emptyRoleCounts())).toBe(role);
  });

  it('hands the first Social Security and Medicare columns to the employee, the second to the employer, and skips a third', () => {
    const counts = emptyRoleCounts();
    const roles = ['Hours', 'Social Security', 'Medicare', 'Hours', 'Social Security', 'Medicare', 'Social Security'].map((h) =>
      roleForHeader(h, counts),
    );
    expect(roles).toEqual([
      'hours',
      'employee_tax:social_security',
      'employee_tax:medicare',
      'ignore',
      'employer_tax:social_security',
      'employer_tax:medicare',
      'ignore',
    ]);
  });
});

describe('taxCodeFromLabel', () => {
  it.each([
    ['SUI', false, 'local'],
    ['SUI', true, 'suta'],
    ['OASDI', false, 'social_security'],
    ['Workforce Fund', true, 'other_state'],
    ['Workforce Fund', false, null],
    ['Federal Withholding', false, 'federal_income'],
    ['PFL', false, 'local'],
    ['PIT', false, 'state_income'],
  ] as const)('%s on the %s side', (label, employer, code) => {
    expect(taxCodeFromLabel(label, employer)).toBe(code);
  });
});

describe('detectColumns', () => {
  const header = ['Employee', 'Check Date', 'Gross Pay', 'Net Pay'];
  const title = (text: string) => [text, '', '', ''];

  it('finds a header under title rows and reads a role per column', () => {
    const rows = [title('Acme Payroll Register'), title('Jan 1 – Mar 31, 2025'), header, ['Ann Lee', '01/03/2025', '1000', '800']];
    expect(detectColumns(rows, {})).toEqual({ headerRow: 2, headers: header, roles: ['employee', 'pay_date', 'gross', 'net'] });
  });

  it('finds none below the first 15 rows', () => {
    const rows = [...Array.from({ length: 15 }, (_, i) => title(`Note ${i}`)), header];
    expect(detectColumns(rows, {})).toBeNull();
  });

  it('uses the roles chosen last time for headers of the same name, and ignores ones it does not know', () => {
    const rows = [['Employee', 'Check Date', 'Gross Pay', 'Net Pay', 'Misc']];
    const remembered = { 'gross pay': 'earning:salary', misc: 'nonsense', 'net pay': 'ignore' };
    const detection = detectColumns(rows, remembered)!;
    expect(detection.roles).toEqual(['employee', 'pay_date', 'earning:salary', 'ignore', 'ignore']);
    expect(columnRolesToSave(detection)).toEqual({
      employee: 'employee',
      'check date': 'pay_date',
      'gross pay': 'earning:salary',
      'net pay': 'ignore',
      misc: 'ignore',
    });
  });

  it('remembers two columns of one name apart, so the employer pair stays the employer’s the next time', () => {
    const rows = [['Employee', 'Pay Date', 'Social Security', 'Medicare', 'Social Security', 'Medicare']];
    const first = detectColumns(rows, {})!;
    const remembered = columnRolesToSave(first);
    expect(remembered).toMatchObject({ 'social security': 'employee_tax:social_security', 'social security #2': 'employer_tax:social_security' });
    expect(detectColumns(rows, remembered)!.roles).toEqual(first.roles);
    // Roles remembered before columns were told apart still leave the second pair to the employer.
    expect(detectColumns(rows, { 'social security': 'employee_tax:social_security' })!.roles.slice(2)).toEqual([
      'employee_tax:social_security', 'employee_tax:medicare', 'employer_tax:social_security', 'employer_tax:medicare',
    ]);
  });
});

it('headerKey keeps letters and digits, one space between runs', () => {
  expect(headerKey('  Fed. W/H (Employee) #2 ')).toBe('fed w h employee 2');
});
