// Wages for W-2s and Form 941: per employee, for a year or a quarter, the
// wages with the Social Security cap applied across the whole year, and the
// 941 lines worked out from them at the combined rates.
import { getDatabase } from '../db';
import { ADDITIONAL_MEDICARE_THRESHOLD, BEFORE_FICA, roundRatio, wageBaseFor } from './model';
import { PAYCHECK_SUMS_SQL } from './queries';
import type { PaycheckLine } from './reports';

// One paycheck's figures that the W-2 and 941 need.
export interface PaycheckSums {
  transaction_id: number;
  date: string;
  employee_id: number;
  employee: string;
  earnings: number;
  before_fica: number;
  federal_income: number;
  social_security: number;
  medicare: number;
  state_income: number;
  local: number;
  employer_social_security: number;
  employer_medicare: number;
}

const WITHHELD_CODES = ['federal_income', 'social_security', 'medicare', 'state_income', 'local'] as const;

// A paycheck's sums before any line is added.
export function emptyPaycheckSums(transactionId: number, date: string, employeeId: number, employee: string): PaycheckSums {
  return {
    transaction_id: transactionId,
    date,
    employee_id: employeeId,
    employee,
    earnings: 0,
    before_fica: 0,
    federal_income: 0,
    social_security: 0,
    medicare: 0,
    state_income: 0,
    local: 0,
    employer_social_security: 0,
    employer_medicare: 0,
  };
}

// The sums of each paycheck of a set of stub lines, in date and id order.
export function paycheckSums(lines: PaycheckLine[]): PaycheckSums[] {
  const byId = new Map<number, PaycheckSums>();
  for (const line of lines) {
    let sums = byId.get(line.transaction_id);
    if (!sums) {
      sums = emptyPaycheckSums(line.transaction_id, line.date, line.employee_id, line.employee);
      byId.set(line.transaction_id, sums);
    }
    if (line.type === 'earning') sums.earnings += line.amount;
    if (line.type === 'deduction' && line.code === BEFORE_FICA) sums.before_fica += line.amount;
    if (line.type === 'employee_tax' && (WITHHELD_CODES as readonly string[]).includes(line.code)) {
      sums[line.code as (typeof WITHHELD_CODES)[number]] += line.amount;
    }
    if (line.type === 'employer_tax' && line.code === 'social_security') sums.employer_social_security += line.amount;
    if (line.type === 'employer_tax' && line.code === 'medicare') sums.employer_medicare += line.amount;
  }
  return [...byId.values()].sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.transaction_id - b.transaction_id));
}

// The same sums added up by SQLite, one row per paycheck dated from to to.
export async function loadPaycheckSums(from: string, to: string): Promise<PaycheckSums[]> {
  const db = await getDatabase();
  return db.select<PaycheckSums>(PAYCHECK_SUMS_SQL, [from, to]);
}

export interface W2Row {
  employeeId: number | null;
  name: string;
  gross: number;
  wages: number;
  federalIncomeTax: number;
  socialSecurityWages: number;
  socialSecurityTax: number;
  medicareWages: number;
  medicareTax: number;
  additionalMedicareWages: number;
  stateIncomeTax: number;
  localTax: number;
}

type Figure = Exclude<keyof W2Row, 'employeeId' | 'name'>;

const FIGURES: readonly Figure[] = [
  'gross',
  'wages',
  'federalIncomeTax',
  'socialSecurityWages',
  'socialSecurityTax',
  'medicareWages',
  'medicareTax',
  'additionalMedicareWages',
  'stateIncomeTax',
  'localTax',
];

export const W2_BOXES: readonly { label: string; box: string | null; value: Figure }[] = [
  { label: 'Gross pay', box: null, value: 'gross' },
  { label: 'Wages', box: '1, 16', value: 'wages' },
  { label: 'Federal income tax', box: '2', value: 'federalIncomeTax' },
  { label: 'Social Security wages', box: '3', value: 'socialSecurityWages' },
  { label: 'Social Security tax', box: '4', value: 'socialSecurityTax' },
  { label: 'Medicare wages', box: '5', value: 'medicareWages' },
  { label: 'Medicare tax', box: '6', value: 'medicareTax' },
  { label: 'State income tax', box: '17', value: 'stateIncomeTax' },
  { label: 'Local tax', box: '19', value: 'localTax' },
];

export const WAGE_PERIODS: readonly { id: number; label: string }[] = [
  { id: 0, label: 'Whole year' },
  { id: 1, label: 'Jan – Mar (Q1)' },
  { id: 2, label: 'Apr – Jun (Q2)' },
  { id: 3, label: 'Jul – Sep (Q3)' },
  { id: 4, label: 'Oct – Dec (Q4)' },
];

export function wagePeriodRange(year: number, period: number): { from: string; to: string } {
  if (period === 0) return { from: `${year}-01-01`, to: `${year}-12-31` };
  const firstMonth = 3 * period - 2;
  const lastMonth = 3 * period;
  const lastDay = new Date(year, lastMonth, 0).getDate();
  const pad = (n: number) => String(n).padStart(2, '0');
  return { from: `${year}-${pad(firstMonth)}-01`, to: `${year}-${pad(lastMonth)}-${pad(lastDay)}` };
}

// The year the report opens on: the last one while its W-2s are due
// (January to March), else this one.
export function defaultWageYear(today: string): number {
  const year = Number(today.slice(0, 4));
  return Number(today.slice(5, 7)) <= 3 ? year - 1 : year;
}

function emptyRow(employeeId: number | null, name: string): W2Row {
  const row = { employeeId, name } as W2Row;
  for (const f of FIGURES) row[f] = 0;
  return row;
}

const nameOrder = new Intl.Collator('en', { sensitivity: 'base' });

// The W-2 figures of the paychecks dated from to to. Paychecks earlier in the
// same year only count toward the Social Security cap and the Additional
// Medicare threshold, which apply to the year's running wages.
export function w2Wages(paychecks: PaycheckSums[], from: string, to: string): { rows: W2Row[]; total: W2Row } {
  const year = to.slice(0, 4);
  const base = wageBaseFor(Number(year));
  const running = new Map<number, number>();
  const rows = new Map<number, W2Row>();
  const ordered = paychecks
    .filter((p) => p.date.slice(0, 4) === year && p.date <= to)
    .sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : a.transaction_id - b.transaction_id));
  for (const p of ordered) {
    const wages = Math.max(0, p.earnings - p.before_fica);
    const earlier = running.get(p.employee_id) ?? 0;
    running.set(p.employee_id, earlier + wages);
    if (p.date < from) continue;
    let row = rows.get(p.employee_id);
    if (!row) {
      row = emptyRow(p.employee_id, p.employee);
      rows.set(p.employee_id, row);
    }
    row.gross += p.earnings;
    row.wages += wages;
    row.medicareWages += wages;
    row.socialSecurityWages += Math.max(0, Math.min(wages, base - earlier));
    row.additionalMedicareWages += Math.max(0, earlier + wages - Math.max(ADDITIONAL_MEDICARE_THRESHOLD, earlier));
    row.federalIncomeTax += p.federal_income;
    row.socialSecurityTax += p.social_security;
    row.medicareTax += p.medicare;
    row.stateIncomeTax += p.state_income;
    row.localTax += p.local;
  }
  const sorted = [...rows.values()].sort((a, b) => nameOrder.compare(a.name, b.name));
  const total = emptyRow(null, 'Total');
  for (const row of sorted) for (const f of FIGURES) total[f] += row[f];
  return { rows: sorted, total };
}

// The employer's Social Security and Medicare on the paychecks dated from
// the day on.
export function employerFica(paychecks: PaycheckSums[], from: string): { socialSecurity: number; medicare: number } {
  const counted = paychecks.filter((p) => p.date >= from);
  return {
    socialSecurity: counted.reduce((t, p) => t + p.employer_social_security, 0),
    medicare: counted.reduce((t, p) => t + p.employer_medicare, 0),
  };
}

export interface Form941Lines {
  line2: number;
  line3: number;
  line5a: number;
  line5aTax: number;
  line5c: number;
  line5cTax: number;
  line5d: number;
  line5dTax: number;
  recordedFica: number;
}

// Form 941 lines from the period's totals at the combined rates, beside the
// Social Security and Medicare the paychecks actually recorded.
export function form941Lines(total: W2Row, employer: { socialSecurity: number; medicare: number }): Form941Lines {
  return {
    line2: total.wages,
    line3: total.federalIncomeTax,
    line5a: total.socialSecurityWages,
    line5aTax: roundRatio(total.socialSecurityWages, 124, 1000),
    line5c: total.medicareWages,
    line5cTax: roundRatio(total.medicareWages, 29, 1000),
    line5d: total.additionalMedicareWages,
    line5dTax: roundRatio(total.additionalMedicareWages, 9, 1000),
    recordedFica: total.socialSecurityTax + total.medicareTax + employer.socialSecurity + employer.medicare,
  };
}
