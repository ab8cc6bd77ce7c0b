import { describe, expect, it } from 'vitest';
import { detailTotals, paycheckDetails, stubDifference, summarizeByEmployee, summaryColumns, type PaycheckLine } from './reports';

function stub(transaction_id: number, date: string, employee: [number, string], lines: [string, string, number, number?][]): PaycheckLine[] {
  return lines.map(([type, code, amount, hours]) => ({
    transaction_id,
    pay_run_id: 100 + transaction_id,
    date,
    employee_id: employee[0],
    employee: employee[1],
    reference: null,
    type,
    code,
    label: code === 'wa_cares' ? 'WA Cares' : code,
    hours: hours ?? null,
    amount,
  }));
}

const ann: [number, string] = [1, 'Ann Lee'];
const emil: [number, string] = [2, 'Émil Park'];
const lines = [
  ...stub(11, '2025-01-10', ann, [
    ['earning', 'hourly', 80000, 40],
    ['employee_tax', 'wa_cares', 460],
    ['employee_tax', 'medicare', 1160],
    ['deduction', 'other', 2000],
    ['employer_tax', 'medicare', 1160],
  ]),
  ...stub(12, '2025-01-10', emil, [
    ['reimbursement', 'reimbursement', 1500],
    ['earning', 'salary', 100000],
    ['employee_tax', 'federal_income', 9000],
  ]),
  ...stub(13, '2025-01-17', ann, [['earning', 'hourly', 40000, 20.5]]),
];

describe('summarizeByEmployee', () => {
  const summary = summarizeByEmployee(lines);

  it('totals each employee and counts their paychecks', () => {
    expect(summary.rows.map((r) => [r.name, r.paychecks, r.hours, r.gross, r.net, r.cost])).toEqual([
      ['Ann Lee', 2, 60.5, 120000, 120000 - 460 - 1160 - 2000, 121160],
      ['Émil Park', 1, 0, 100000, 100000 + 1500 - 9000, 101500],
    ]);
    expect([summary.total.paychecks, summary.total.gross]).toEqual([3, 220000]);
  });

  it('gives an unusual tax code a column of its own after the listed ones', () => {
    expect(summary.withheld).toEqual([
      { code: 'federal_income', label: 'Federal income tax' },
      { code: 'medicare', label: 'Medicare' },
      { code: 'wa_cares', label: 'WA Cares' },
    ]);
    expect(summaryColumns(summary.withheld, summary.employer).map((c) => c.group ? `${c.group}: ${c.label}` : c.label)).toEqual([
      'Gross pay',
      'Withheld: Federal income tax',
      'Withheld: Medicare',
      'Withheld: WA Cares',
      'Deductions',
      'Reimbursements',
      'Net pay',
      'Employer taxes: Medicare',
      'Total cost',
    ]);
  });
});

describe('paycheckDetails', () => {
  it('lists paychecks by date and name with their lines in kind order', () => {
    const { paychecks, total } = paycheckDetails(lines);
    expect(paychecks.map((p) => [p.id, p.name, p.paychecks])).toEqual([
      [11, 'Ann Lee', 1],
      [12, 'Émil Park', 1],
      [13, 'Ann Lee', 1],
    ]);
    expect(paychecks[1].lines.map((l) => l.type)).toEqual(['earning', 'reimbursement', 'employee_tax']);
    expect(total.paychecks).toBe(3);
    expect(detailTotals(total)).toEqual([
      { label: 'Gross pay', amount: 220000 },
      { label: 'Reimbursements', amount: 1500 },
      { label: 'Taxes withheld', amount: -10620 },
      { label: 'Deductions', amount: -2000 },
      { label: 'Net pay', amount: 208880 },
      { label: 'Employer taxes', amount: 1160 },
    ]);
  });
});

describe('stubDifference', () => {
  const { total } = paycheckDetails(lines);
  it('is null when the entries agree with the stubs', () => {
    expect(stubDifference(total, { expense: 222660, liabilities: 13780 })).toBeNull();
  });
  it('gives both differences when an entry was edited by hand', () => {
    expect(stubDifference(total, { expense: 222000, liabilities: 13800 })).toEqual({ expense: -660, liabilities: 20 });
  });
});
