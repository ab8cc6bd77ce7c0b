// The vocabulary and arithmetic of a paycheck: kinds of pay, pay frequencies,
// the withheld and employer tax items, and the one tax the application works
// out itself (Social Security and Medicare, from the wages paid so far in the
// year). Every other amount is typed from a payroll service's figures or
// imported. All functions here are pure and answer new records.
import { formatMoney, parseMoney } from '../format';
import { PAY_TYPES, payTypeOf, type PayKind } from '../ledger';

export { PAY_TYPES, isPayKind, payItemDefaultNames, payTypeOf, type PayKind, type PayType, type RateBasis } from '../ledger';

export function isPerHour(kind: string): boolean {
  return payTypeOf(kind).per === 'hour';
}

export type Frequency = 'weekly' | 'biweekly' | 'semimonthly' | 'monthly';

export const PAY_FREQUENCIES: readonly { id: Frequency; label: string; perYear: number }[] = [
  { id: 'weekly', label: 'Weekly', perYear: 52 },
  { id: 'biweekly', label: 'Every other week', perYear: 26 },
  { id: 'semimonthly', label: 'Twice a month', perYear: 24 },
  { id: 'monthly', label: 'Monthly', perYear: 12 },
];

export function isFrequency(value: unknown): value is Frequency {
  return PAY_FREQUENCIES.some((f) => f.id === value);
}

export function frequencyLabel(frequency: string): string {
  return PAY_FREQUENCIES.find((f) => f.id === frequency)?.label ?? frequency;
}

export function paychecksPerYear(frequency: Frequency): number {
  return PAY_FREQUENCIES.find((f) => f.id === frequency)!.perYear;
}

export interface TaxItem {
  code: string;
  label: string;
}

export const EMPLOYEE_TAXES: readonly TaxItem[] = [
  { code: 'federal_income', label: 'Federal income tax' },
  { code: 'social_security', label: 'Social Security' },
  { code: 'medicare', label: 'Medicare' },
  { code: 'state_income', label: 'State income tax' },
  { code: 'local', label: 'Local tax' },
];

export const EMPLOYER_TAXES: readonly TaxItem[] = [
  { code: 'futa', label: 'Federal unemployment (FUTA)' },
  { code: 'social_security', label: 'Social Security' },
  { code: 'medicare', label: 'Medicare' },
  { code: 'suta', label: 'State unemployment (SUTA)' },
  { code: 'other_state', label: 'Other state taxes' },
];

// The code of a deduction taken before Social Security and Medicare (health
// insurance or an FSA through a cafeteria plan); other deductions are "other".
export const BEFORE_FICA = 'before_fica';
export const FICA_CODES: readonly string[] = ['social_security', 'medicare'];

export const SOCIAL_SECURITY_WAGE_BASES: Readonly<Record<number, number>> = {
  2024: 16860000,
  2025: 17610000,
  2026: 18450000,
  2027: 19230000,
};

// Year-to-date FICA wages above this carry the Additional Medicare Tax,
// withheld from the employee only.
export const ADDITIONAL_MEDICARE_THRESHOLD = 20000000;

// n × num / den rounded to the nearest integer, halves up, in exact integer
// arithmetic (15.5 cents is 16, never 15 through a float that fell short).
export function roundRatio(n: number, num: number, den: number): number {
  return Math.floor((2 * n * num + den) / (2 * den));
}

export interface PayItem {
  id: number;
  kind: PayKind;
  name: string;
  rate: number | null;
  taxable?: number;
  position?: number;
}

export interface SheetEarning {
  payItemId: number | null;
  kind: PayKind;
  label: string;
  rate: number | null;
  hours: string;
  amount: string;
}

export interface SheetDeduction {
  label: string;
  amount: string;
  beforeFica: boolean;
}

// One employee's paycheck as the payroll form edits it; amounts are texts as
// typed, blank counting 0.
export interface PaycheckSheet {
  employeeId: number;
  name: string;
  include: boolean;
  id: number | null;
  reference: string;
  earnings: SheetEarning[];
  employeeTaxes: Record<string, string>;
  employerTaxes: Record<string, string>;
  employeeEdited: string[];
  employerEdited: string[];
  deductions: SheetDeduction[];
}

export function describeRate(item: { kind: string; rate: number | null }): string {
  if (item.rate === null) return 'varies';
  const per = payTypeOf(item.kind).per;
  const suffix = per === 'hour' ? '/hr' : per === 'year' ? '/yr' : ' a paycheck';
  return `$${formatMoney(item.rate)}${suffix}`;
}

export function amountText(cents: number | null): string {
  return cents === null || cents === 0 ? '' : formatMoney(cents, false);
}

// Cents for hours at an hourly rate, or null when either is missing. The
// product is cut to 12 significant digits first so that 1.15 hours at $1.00
// gives 115 cents and not 114.
export function hoursAmount(hours: string, rate: number | null): number | null {
  if (rate === null) return null;
  const text = hours.trim();
  if (text === '') return null;
  const h = Number(text);
  if (!Number.isFinite(h)) return null;
  return Math.round(Number((h * rate).toPrecision(12)));
}

export function wageBaseFor(year: number): number {
  const years = Object.keys(SOCIAL_SECURITY_WAGE_BASES)
    .map(Number)
    .sort((a, b) => a - b);
  const listed = years.filter((y) => y <= year);
  return SOCIAL_SECURITY_WAGE_BASES[listed.length > 0 ? listed[listed.length - 1] : years[0]];
}

export interface FicaAmounts {
  social_security: number;
  medicare: number;
}

export interface FicaTaxes {
  employee: FicaAmounts;
  employer: FicaAmounts;
}

// wages: this paycheck's FICA wages; earlier: the FICA wages paid to the same
// employee before it in the year.
export function ficaTaxes(wages: number, earlier: number, year: number): FicaTaxes {
  const base = wageBaseFor(year);
  const socialWages = Math.max(0, Math.min(wages, base - earlier));
  const over = Math.max(0, earlier + wages - Math.max(ADDITIONAL_MEDICARE_THRESHOLD, earlier));
  const social = roundRatio(socialWages, 62, 1000);
  const medicare = roundRatio(wages, 145, 10000);
  return {
    employee: { social_security: social, medicare: medicare + roundRatio(over, 9, 1000) },
    employer: { social_security: social, medicare },
  };
}

// Sum of the non-blank amounts, or null when one does not read as money or is
// negative.
function sumAmounts(texts: string[]): number | null {
  let sum = 0;
  for (const text of texts) {
    if (text.trim() === '') continue;
    const cents = parseMoney(text);
    if (cents === null || cents < 0) return null;
    sum += cents;
  }
  return sum;
}

// Gross pay: reimbursements are never wages, whatever their taxed flag says.
export function grossWages(sheet: PaycheckSheet): number | null {
  return sumAmounts(sheet.earnings.filter((e) => e.kind !== 'reimbursement').map((e) => e.amount));
}

export function ficaWages(sheet: PaycheckSheet): number | null {
  const gross = grossWages(sheet);
  if (gross === null) return null;
  const beforeFica = sumAmounts(sheet.deductions.filter((d) => d.beforeFica).map((d) => d.amount));
  if (beforeFica === null) return null;
  return Math.max(0, gross - beforeFica);
}

function withCode(list: string[], code: string): string[] {
  return list.includes(code) ? list : [...list, code];
}

// Fills Social Security and Medicare from this paycheck's FICA wages, leaving
// every amount the user typed alone; the employer side follows what is
// withheld until the user types an employer amount.
export function applyFica(sheet: PaycheckSheet, earlier: number, payDate: string): PaycheckSheet {
  const wages = ficaWages(sheet);
  if (wages === null) return sheet;
  const taxes = ficaTaxes(wages, earlier, Number(payDate.slice(0, 4)));
  const employeeTaxes = { ...sheet.employeeTaxes };
  const employerTaxes = { ...sheet.employerTaxes };
  for (const code of FICA_CODES as (keyof FicaAmounts)[]) {
    const typed = sheet.employeeEdited.includes(code);
    if (!typed) employeeTaxes[code] = amountText(taxes.employee[code]);
    if (!sheet.employerEdited.includes(code)) {
      employerTaxes[code] = typed ? (employeeTaxes[code] ?? '') : amountText(taxes.employer[code]);
    }
  }
  return { ...sheet, employeeTaxes, employerTaxes };
}

export function setEmployeeTax(sheet: PaycheckSheet, code: string, text: string): PaycheckSheet {
  const next = { ...sheet, employeeTaxes: { ...sheet.employeeTaxes, [code]: text } };
  if (!FICA_CODES.includes(code)) return next;
  next.employeeEdited = withCode(sheet.employeeEdited, code);
  if (!sheet.employerEdited.includes(code)) next.employerTaxes = { ...sheet.employerTaxes, [code]: text };
  return next;
}

export function setEmployerTax(sheet: PaycheckSheet, code: string, text: string): PaycheckSheet {
  const next = { ...sheet, employerTaxes: { ...sheet.employerTaxes, [code]: text } };
  if (FICA_CODES.includes(code)) next.employerEdited = withCode(sheet.employerEdited, code);
  return next;
}
