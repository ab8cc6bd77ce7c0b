import { describe, expect, it } from 'vitest';
import type { PaycheckLine } from './reports';
import { defaultWageYear, emptyPaycheckSums, employerFica, form941Lines, paycheckSums, w2Wages, wagePeriodRange, type PaycheckSums } from './wages';

let nextId = 1;
function paycheck(date: string, employee: [number, string], earnings: number, extra: Partial<PaycheckSums> = {}): PaycheckSums {
  return { ...emptyPaycheckSums(nextId++, date, employee[0], employee[1]), earnings, ...extra };
}

const ann: [number, string] = [1, 'Ann Lee'];
const bo: [number, string] = [2, 'adam Ng'];

// Ann earns 60,000.00 a quarter: she passes the 2025 base (176,100.00) in the
// third quarter and the Additional Medicare threshold (200,000.00) in the
// fourth.
const year = [
  paycheck('2025-02-14', ann, 6000000),
  paycheck('2025-05-16', ann, 6000000),
  paycheck('2025-08-15', ann, 6000000, { social_security: 350000 }),
  paycheck('2025-11-14', ann, 6000000, { federal_income: 900000, medicare: 87000, employer_medicare: 87000 }),
  paycheck('2025-11-14', bo, 100000, { before_fica: 10000, federal_income: 5000, social_security: 5580, employer_social_security: 5580 }),
  paycheck('2024-12-31', bo, 999999),
];

describe('w2Wages', () => {
  it('caps a fourth quarter’s Social Security wages with the wages of the first three', () => {
    const q4 = wagePeriodRange(2025, 4);
    const { rows, total } = w2Wages(year, q4.from, q4.to);
    expect(rows.map((r) => r.name)).toEqual(['adam Ng', 'Ann Lee']);
    const annRow = rows[1];
    expect(annRow.gross).toBe(6000000);
    expect(annRow.socialSecurityWages).toBe(0);
    expect(annRow.medicareWages).toBe(6000000);
    expect(annRow.additionalMedicareWages).toBe(24000000 - 20000000);
    expect(rows[0]).toMatchObject({ gross: 100000, wages: 90000, socialSecurityWages: 90000, medicareWages: 90000, federalIncomeTax: 5000 });
    expect(total).toMatchObject({ name: 'Total', gross: 6100000, wages: 6090000, socialSecurityWages: 90000, additionalMedicareWages: 4000000 });
  });

  it('counts the part up to the base in the quarter where the base is passed', () => {
    const q3 = wagePeriodRange(2025, 3);
    const { rows } = w2Wages(year, q3.from, q3.to);
    expect(rows[0]).toMatchObject({ socialSecurityWages: 17610000 - 12000000, additionalMedicareWages: 0, socialSecurityTax: 350000 });
  });

  it('gives the 941 lines at the combined rates beside what the stubs recorded', () => {
    const q4 = wagePeriodRange(2025, 4);
    const { total } = w2Wages(year, q4.from, q4.to);
    const lines = form941Lines(total, employerFica(year, q4.from));
    expect(lines).toEqual({
      line2: 6090000,
      line3: 905000,
      line5a: 90000,
      line5aTax: 11160,
      line5c: 6090000,
      line5cTax: 176610,
      line5d: 4000000,
      line5dTax: 36000,
      recordedFica: 5580 + 87000 + 5580 + 87000,
    });
  });

  it('rounds the 941 taxes to the cent, halves up', () => {
    const lines = form941Lines(w2Wages([paycheck('2025-01-10', ann, 125)], '2025-01-01', '2025-03-31').total, { socialSecurity: 0, medicare: 0 });
    expect([lines.line5aTax, lines.line5cTax]).toEqual([16, 4]); // 15.5 and 3.625
  });
});

it('paycheckSums adds each paycheck’s lines the way the SQL does', () => {
  const line = (transaction_id: number, type: string, code: string, amount: number): PaycheckLine => ({
    transaction_id,
    pay_run_id: 1,
    date: '2025-01-10',
    employee_id: 1,
    employee: 'Ann Lee',
    reference: null,
    type,
    code,
    label: code,
    hours: null,
    amount,
  });
  const sums = paycheckSums([
    line(5, 'earning', 'hourly', 80000),
    line(5, 'reimbursement', 'reimbursement', 2000),
    line(5, 'earning', 'bonus', 10000),
    line(5, 'deduction', 'before_fica', 3000),
    line(5, 'deduction', 'other', 4000),
    line(5, 'employee_tax', 'medicare', 1200),
    line(5, 'employer_tax', 'medicare', 1300),
    line(5, 'employee_tax', 'custom', 99),
  ]);
  expect(sums).toEqual([
    expect.objectContaining({ transaction_id: 5, earnings: 90000, before_fica: 3000, medicare: 1200, employer_medicare: 1300, local: 0 }),
  ]);
});

describe('periods', () => {
  it.each([
    ['2025-02-10', 2024],
    ['2025-03-31', 2024],
    ['2025-04-01', 2025],
  ])('on %s the report opens on %i', (today, y) => {
    expect(defaultWageYear(today)).toBe(y);
  });

  it.each([
    [0, '2024-01-01', '2024-12-31'],
    [1, '2024-01-01', '2024-03-31'],
    [2, '2024-04-01', '2024-06-30'],
    [4, '2024-10-01', '2024-12-31'],
  ])('period %i', (period, from, to) => {
    expect(wagePeriodRange(2024, period)).toEqual({ from, to });
  });
});
