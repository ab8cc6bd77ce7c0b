// Paycheck-stub totals shared by the Paychecks page and the payroll reports:
// per employee for the summary, per paycheck for the details.
import { getDatabase } from '../db';
import { EMPLOYEE_TAXES, EMPLOYER_TAXES, type TaxItem } from './model';
import { PAYCHECK_LINES_SQL, PAYCHECK_POSTINGS_SQL, SUMMARY_PAYCHECKS_SQL, SUMMARY_SUMS_SQL } from './queries';

export const PAYROLL_REPORTS: readonly { id: string; label: string }[] = [
  { id: 'payroll-summary', label: 'Payroll summary' },
  { id: 'payroll-details', label: 'Payroll details' },
  { id: 'payroll-wages', label: 'Wages for W-2s and 941s' },
];

export const LINE_KIND_LABELS: Readonly<Record<string, string>> = {
  earning: 'Pay',
  reimbursement: 'Reimbursement',
  employee_tax: 'Withheld',
  deduction: 'Deduction',
  employer_tax: 'Employer tax',
};

export const LINE_TYPE_ORDER: readonly string[] = ['earning', 'reimbursement', 'employee_tax', 'deduction', 'employer_tax'];

export interface PaycheckLine {
  transaction_id: number;
  pay_run_id: number;
  date: string;
  employee_id: number;
  employee: string;
  reference: string | null;
  type: string;
  code: string;
  label: string;
  hours: number | null;
  amount: number;
}

export async function loadPaycheckLines(from: string, to: string): Promise<PaycheckLine[]> {
  const db = await getDatabase();
  return db.select<PaycheckLine>(PAYCHECK_LINES_SQL, [from, to]);
}

// What the paychecks of the period posted to expense and to liabilities.
export async function paycheckPostings(from: string, to: string): Promise<{ expense: number; liabilities: number }> {
  const db = await getDatabase();
  const rows = await db.select<{ expense: number | null; liabilities: number | null }>(PAYCHECK_POSTINGS_SQL, [from, to]);
  return { expense: rows[0]?.expense ?? 0, liabilities: rows[0]?.liabilities ?? 0 };
}

export interface PayTotals {
  employeeId: number | null;
  name: string;
  paychecks: number;
  hours: number;
  gross: number;
  reimbursements: number;
  employeeTaxes: Record<string, number>;
  employeeTaxTotal: number;
  deductions: number;
  net: number;
  employerTaxes: Record<string, number>;
  employerTaxTotal: number;
  cost: number;
}

export function emptyPayTotals(employeeId: number | null, name: string): PayTotals {
  return {
    employeeId,
    name,
    paychecks: 0,
    hours: 0,
    gross: 0,
    reimbursements: 0,
    employeeTaxes: {},
    employeeTaxTotal: 0,
    deductions: 0,
    net: 0,
    employerTaxes: {},
    employerTaxTotal: 0,
    cost: 0,
  };
}

type LineFigures = Pick<PaycheckLine, 'type' | 'code' | 'amount' | 'hours'>;

// Adds one stub line (or the sum of several of one type and code) to a
// totals record, in place.
export function addPaycheckLine(totals: PayTotals, line: LineFigures): void {
  const amount = line.amount;
  switch (line.type) {
    case 'earning':
      totals.gross += amount;
      totals.net += amount;
      totals.cost += amount;
      totals.hours += line.hours ?? 0;
      break;
    case 'reimbursement':
      totals.reimbursements += amount;
      totals.net += amount;
      totals.cost += amount;
      break;
    case 'employee_tax':
      totals.employeeTaxes[line.code] = (totals.employeeTaxes[line.code] ?? 0) + amount;
      totals.employeeTaxTotal += amount;
      totals.net -= amount;
      break;
    case 'deduction':
      totals.deductions += amount;
      totals.net -= amount;
      break;
    case 'employer_tax':
      totals.employerTaxes[line.code] = (totals.employerTaxes[line.code] ?? 0) + amount;
      totals.employerTaxTotal += amount;
      totals.cost += amount;
      break;
  }
}

// The tax columns a set of lines needs: the listed items that occur, in list
// order, then any other codes in the order first met with their own labels.
export function taxColumns(lines: Pick<PaycheckLine, 'type' | 'code' | 'label'>[], type: string, items: readonly TaxItem[]): TaxItem[] {
  const firstLabels = new Map<string, string>();
  for (const line of lines) if (line.type === type && !firstLabels.has(line.code)) firstLabels.set(line.code, line.label);
  const listed = items.filter((i) => firstLabels.has(i.code));
  const others = [...firstLabels]
    .filter(([code]) => !items.some((i) => i.code === code))
    .map(([code, label]) => ({ code, label }));
  return [...listed, ...others];
}

const nameOrder = new Intl.Collator('en', { sensitivity: 'base' });

// Stub lines of one employee, type and code added up over a period.
export interface LineSum {
  employee_id: number;
  employee: string;
  type: string;
  code: string;
  label: string;
  hours: number | null;
  amount: number;
}

export interface PayrollSummary {
  rows: PayTotals[];
  total: PayTotals;
  withheld: TaxItem[];
  employer: TaxItem[];
}

// The summary from sums per employee, type and code, and paychecks per
// employee.
export function summarizeSums(sums: LineSum[], paychecks: Map<number, number>): PayrollSummary {
  const byEmployee = new Map<number, PayTotals>();
  const total = emptyPayTotals(null, 'Total');
  for (const sum of sums) {
    let totals = byEmployee.get(sum.employee_id);
    if (!totals) {
      totals = emptyPayTotals(sum.employee_id, sum.employee);
      totals.paychecks = paychecks.get(sum.employee_id) ?? 0;
      byEmployee.set(sum.employee_id, totals);
    }
    addPaycheckLine(totals, sum);
    addPaycheckLine(total, sum);
  }
  for (const count of paychecks.values()) total.paychecks += count;
  return {
    rows: [...byEmployee.values()].sort((a, b) => nameOrder.compare(a.name, b.name)),
    total,
    withheld: taxColumns(sums, 'employee_tax', EMPLOYEE_TAXES),
    employer: taxColumns(sums, 'employer_tax', EMPLOYER_TAXES),
  };
}

// One totals record per employee and a total, from every stub line.
export function summarizeByEmployee(lines: PaycheckLine[]): PayrollSummary {
  const sums = new Map<string, LineSum>();
  const paychecks = new Map<number, Set<number>>();
  for (const line of lines) {
    const key = `${line.employee_id}|${line.type}|${line.code}`;
    const sum = sums.get(key);
    if (sum) {
      sum.amount += line.amount;
      sum.hours = (sum.hours ?? 0) + (line.hours ?? 0);
    } else {
      sums.set(key, { ...line, hours: line.hours ?? 0 });
    }
    if (!paychecks.has(line.employee_id)) paychecks.set(line.employee_id, new Set());
    paychecks.get(line.employee_id)!.add(line.transaction_id);
  }
  const counts = new Map([...paychecks].map(([id, set]) => [id, set.size]));
  return summarizeSums([...sums.values()], counts);
}

// The Payroll summary of a period, summed by SQLite per employee, type and
// code (a label is the one of the first line of its code).
export async function loadPayrollSummary(from: string, to: string): Promise<PayrollSummary> {
  const db = await getDatabase();
  const [sums, counts] = await Promise.all([
    db.select<LineSum>(SUMMARY_SUMS_SQL, [from, to]),
    db.select<{ employee_id: number; paychecks: number }>(SUMMARY_PAYCHECKS_SQL, [from, to]),
  ]);
  return summarizeSums(sums, new Map(counts.map((c) => [c.employee_id, c.paychecks])));
}

export interface PaycheckDetail extends PayTotals {
  id: number;
  payRunId: number;
  date: string;
  reference: string;
  lines: PaycheckLine[];
}

// One totals record per paycheck, with its lines in type order, and a total.
export function paycheckDetails(lines: PaycheckLine[]): { paychecks: PaycheckDetail[]; total: PayTotals } {
  const byId = new Map<number, PaycheckDetail>();
  const total = emptyPayTotals(null, 'Total');
  for (const line of lines) {
    let detail = byId.get(line.transaction_id);
    if (!detail) {
      detail = {
        ...emptyPayTotals(line.employee_id, line.employee),
        id: line.transaction_id,
        payRunId: line.pay_run_id,
        date: line.date,
        reference: line.reference ?? '',
        lines: [],
        paychecks: 1,
      };
      byId.set(line.transaction_id, detail);
    }
    detail.lines.push(line);
    addPaycheckLine(detail, line);
    addPaycheckLine(total, line);
  }
  const paychecks = [...byId.values()].sort(
    (a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : nameOrder.compare(a.name, b.name) || a.id - b.id),
  );
  for (const p of paychecks) p.lines.sort((a, b) => LINE_TYPE_ORDER.indexOf(a.type) - LINE_TYPE_ORDER.indexOf(b.type));
  total.paychecks = paychecks.length;
  return { paychecks, total };
}

// How far the paychecks' entries differ from their stubs (someone edited an
// entry in the journal), or null when they agree.
export function stubDifference(
  total: PayTotals,
  postings: { expense: number; liabilities: number },
): { expense: number; liabilities: number } | null {
  const expense = postings.expense - total.cost;
  const liabilities = postings.liabilities - (total.employeeTaxTotal + total.deductions + total.employerTaxTotal);
  return expense === 0 && liabilities === 0 ? null : { expense, liabilities };
}

export function detailTotals(total: PayTotals): { label: string; amount: number }[] {
  return [
    { label: 'Gross pay', amount: total.gross },
    { label: 'Reimbursements', amount: total.reimbursements },
    { label: 'Taxes withheld', amount: -total.employeeTaxTotal },
    { label: 'Deductions', amount: -total.deductions },
    { label: 'Net pay', amount: total.net },
    { label: 'Employer taxes', amount: total.employerTaxTotal },
  ].filter((row) => row.amount !== 0 || row.label === 'Gross pay' || row.label === 'Net pay');
}

export interface SummaryColumn {
  key: string;
  label: string;
  group?: 'Withheld' | 'Employer taxes';
  value: (t: PayTotals) => number;
}

function taxColumnsOf(items: TaxItem[], group: 'Withheld' | 'Employer taxes', taxes: (t: PayTotals) => Record<string, number>): SummaryColumn[] {
  return items.map((c) => ({
    key: `${group}:${c.code}`,
    label: c.label,
    group,
    value: (t: PayTotals) => taxes(t)[c.code] ?? 0,
  }));
}

export function summaryColumns(withheld: TaxItem[], employer: TaxItem[]): SummaryColumn[] {
  return [
    { key: 'gross', label: 'Gross pay', value: (t) => t.gross },
    ...taxColumnsOf(withheld, 'Withheld', (t) => t.employeeTaxes),
    { key: 'deductions', label: 'Deductions', value: (t) => t.deductions },
    { key: 'reimbursements', label: 'Reimbursements', value: (t) => t.reimbursements },
    { key: 'net', label: 'Net pay', value: (t) => t.net },
    ...taxColumnsOf(employer, 'Employer taxes', (t) => t.employerTaxes),
    { key: 'cost', label: 'Total cost', value: (t) => t.cost },
  ];
}

// A stub line as it counts toward net pay.
export function signedLineAmount(type: string, amount: number): number {
  return type === 'employee_tax' || type === 'deduction' ? -amount : amount;
}

export function hoursText(hours: number | null): string {
  if (!hours) return '';
  return Number.isInteger(hours) ? String(hours) : hours.toFixed(2);
}
