import { describe, expect, it } from 'vitest';
import { detectColumns } from './importColumns';
import { fileMismatch, groupIntoPayRuns, importedSheet, matchEmployee, nameKey, personName, readImportedPaychecks } from './importRows';
import { buildPaycheck } from './sheets';

const read = (rows: string[][]) => readImportedPaychecks(rows, detectColumns(rows, {})!);

describe('personName', () => {
  it.each([
    ['Lee, Ann', 'Ann Lee'],
    ['  Lee ,  Ann  Marie ', 'Ann Marie Lee'],
    ['Acme, Inc', 'Acme, Inc'],
    ['Smith, Jones, Co', 'Smith, Jones, Co'],
    ['Ann   Lee', 'Ann Lee'],
    [', Ann', ', Ann'],
  ])('%s → %s', (text, name) => {
    expect(personName(text)).toBe(name);
  });
});

it('nameKey drops case, punctuation, a leading "the" and company endings', () => {
  expect(nameKey("The O'Brien & Sons Co., Inc. (vendor)")).toBe('obrien and sons');
});

describe('readImportedPaychecks', () => {
  it('reads names from heading rows, "Last, First" names, negative amounts and the "start - end" period', () => {
    const rows = [
      ['Employee', 'Check Date', 'Pay Period', 'Hours', 'Regular', 'Federal Income Tax', 'Social Security', 'Medicare', 'Social Security', 'Medicare', 'Net Pay'],
      ['Lee, Ann', '', '', '', '', '', '', '', '', '', ''],
      ['', '01/10/2025', '01/01/2025 - 01/07/2025', '40', '800.00', '-80.00', '-49.60', '-11.60', '49.60', '11.60', '658.80'],
      ['', '01/17/2025', '', '', '800.00', '(80.00)', '49.60', '11.60', '49.60', '11.60', '658.80'],
      ['Total Lee, Ann', '', '', '', '1600.00', '', '', '', '', '', ''],
    ];
    const { paychecks, problems } = read(rows);
    expect(problems).toEqual([]);
    expect(paychecks).toHaveLength(2);
    expect(paychecks[0]).toMatchObject({
      row: 3,
      name: 'Ann Lee',
      payDate: '2025-01-10',
      periodStart: '2025-01-01',
      periodEnd: '2025-01-07',
      hours: 40,
      earnings: [{ kind: 'hourly', label: 'Regular', amount: 80000 }],
      employeeTaxes: { federal_income: 8000, social_security: 4960, medicare: 1160 },
      employerTaxes: { social_security: 4960, medicare: 1160 },
      netInFile: 65880,
    });
    expect(paychecks[1]).toMatchObject({ row: 4, name: 'Ann Lee', employeeTaxes: { federal_income: 8000 } });
  });

  it('lists a row with an amount that does not read, and leaves it out', () => {
    const rows = [
      ['Employee', 'Pay Date', 'Gross', 'Bonus'],
      ['Ann Lee', '2025-01-10', '1000', 'n/a'],
    ];
    expect(read(rows)).toEqual({ paychecks: [], problems: ['Row 2 (Ann Lee): "Bonus" isn\'t an amount.'] });
  });

  it('makes a first earning of the gross for a row without pay columns, and checks nothing against it', () => {
    const rows = [
      ['First Name', 'Last Name', 'Pay Date', 'Gross Pay', 'Mileage', 'Net Pay'],
      ['Ann', 'Lee', '2025-01-10', '1000', '25', '1025'],
    ];
    const [paycheck] = read(rows).paychecks;
    expect(paycheck.name).toBe('Ann Lee');
    expect(paycheck.earnings).toEqual([
      { kind: 'other', label: 'Gross pay', amount: 100000 },
      { kind: 'reimbursement', label: 'Mileage', amount: 2500 },
    ]);
    const built = buildPaycheck(importedSheet(paycheck, 7), { wages: -1, taxes: -2, liabilities: -3 }, 10);
    expect(fileMismatch(paycheck, built)).toBeNull();
  });
});

describe('fileMismatch', () => {
  const rows = (net: string) => [
    ['Employee', 'Pay Date', 'Hours', 'Regular', 'Overtime', 'Gross', 'Federal Income Tax', 'Net Pay'],
    ['Ann Lee', '2025-01-10', '42', '800.00', '60.00', '860.00', '86.00', net],
  ];
  const check = (net: string) => {
    const [paycheck] = read(rows(net)).paychecks;
    const sheet = importedSheet(paycheck, 7);
    return { sheet, mismatch: fileMismatch(paycheck, buildPaycheck(sheet, { wages: -1, taxes: -2, liabilities: -3 }, 10)) };
  };

  it('accepts a row that adds up, putting the hours on the first hourly earning and marking taxes typed', () => {
    const { sheet, mismatch } = check('774.00');
    expect(mismatch).toBeNull();
    expect(sheet.earnings.map((e) => [e.kind, e.hours, e.amount])).toEqual([
      ['hourly', '42', '800.00'],
      ['overtime', '', '60.00'],
    ]);
    expect(sheet.employeeEdited).toContain('social_security');
    expect(sheet.employerEdited).toContain('medicare');
  });

  it('names a net one cent off', () => {
    expect(check('774.01').mismatch).toBe('net pay is $774.01 in the file, but works out to $774.00');
  });
});

describe('matchEmployee', () => {
  const employees = [
    { id: 1, name: 'Ann Lee' },
    { id: 2, name: 'Bob', first_name: 'Robert', last_name: 'Stone' },
    { id: 3, name: 'Carla J Ruiz' },
  ];
  it.each([
    ['Lee, Ann', 1],
    ['ANN LEE', 1],
    ['Stone, Robert', 2],
    ['Carla Ruiz', 3],
    ['Dan Wu', null],
  ])('%s', (name, id) => {
    expect(matchEmployee(name, employees)).toBe(id);
  });
});

it('groupIntoPayRuns puts a second paycheck of one employee on one date into a run of its own', () => {
  const p = (payDate: string, employeeId: number | null, name = '') => ({ payDate, employeeId, name });
  const runs = groupIntoPayRuns([p('2025-01-17', 1), p('2025-01-10', 1), p('2025-01-10', 2), p('2025-01-10', 1), p('2025-01-10', null, 'New')]);
  expect(runs.map((r) => r.map((x) => `${x.payDate}:${x.employeeId ?? x.name}`))).toEqual([
    ['2025-01-10:1', '2025-01-10:2', '2025-01-10:New'],
    ['2025-01-10:1'],
    ['2025-01-17:1'],
  ]);
});
