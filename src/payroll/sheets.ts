// Paycheck sheets: made from an employee's pay items, from a saved stub or
// from tracked time, and turned into the stub lines and the balanced entry
// that a pay run stores.
import { formatMoney, parseMoney } from '../format';
import type { SplitInput } from '../ledger';
import {
  amountText,
  BEFORE_FICA,
  EMPLOYEE_TAXES,
  EMPLOYER_TAXES,
  FICA_CODES,
  hoursAmount,
  isFrequency,
  isPayKind,
  isPerHour,
  payTypeOf,
  paychecksPerYear,
  roundRatio,
  type Frequency,
  type PayItem,
  type PaycheckSheet,
  type SheetEarning,
} from './model';

export type LineType = 'earning' | 'reimbursement' | 'employee_tax' | 'employer_tax' | 'deduction';

// One stub line as the pay run command takes it.
export interface PaycheckLineInput {
  type: LineType;
  code: string;
  label: string;
  payItemId: number | null;
  hours: number | null;
  amount: number;
}

export interface SheetEmployee {
  id: number;
  name: string;
  schedule: string | null;
}

export interface PayrollAccountIds {
  wages: number;
  taxes: number;
  liabilities: number;
}

function earningsFor(employee: SheetEmployee, items: PayItem[], fallback: Frequency): SheetEarning[] {
  const perYear = paychecksPerYear(isFrequency(employee.schedule) ? employee.schedule : fallback);
  return items.map((item) => {
    const per = payTypeOf(item.kind).per;
    let amount = '';
    if (per === 'year' && item.rate !== null) amount = amountText(roundRatio(item.rate, 1, perYear));
    if (per === 'paycheck') amount = amountText(item.rate);
    return {
      payItemId: item.id,
      kind: item.kind,
      label: item.name,
      rate: per === 'hour' ? item.rate : null,
      hours: '',
      amount,
    };
  });
}

export function newPaycheckSheet(employee: SheetEmployee, items: PayItem[], fallback: Frequency): PaycheckSheet {
  return {
    employeeId: employee.id,
    name: employee.name,
    include: true,
    id: null,
    reference: '',
    earnings: earningsFor(employee, items, fallback),
    employeeTaxes: {},
    employerTaxes: {},
    employeeEdited: [],
    employerEdited: [],
    deductions: [],
  };
}

// After the employee's pay items were edited from the payroll form: earnings
// the user has not touched take the new defaults; typed ones keep their
// amounts (re-priced when only the hourly rate changed); typed earnings whose
// item is gone stay without an item.
export function refreshSheetPay(
  sheet: PaycheckSheet,
  employee: SheetEmployee,
  oldItems: PayItem[],
  newItems: PayItem[],
  fallback: Frequency,
): PaycheckSheet {
  const old = earningsFor(employee, oldItems, fallback);
  const fresh = earningsFor(employee, newItems, fallback);
  const earnings = fresh.map((f) => {
    const current = sheet.earnings.find((e) => e.payItemId !== null && e.payItemId === f.payItemId);
    const oldDefault = old.find((o) => o.payItemId === f.payItemId)?.amount;
    if (!current || (current.hours.trim() === '' && current.amount === oldDefault)) return f;
    let amount = current.amount;
    if (current.rate !== f.rate) {
      const cents = hoursAmount(current.hours, f.rate);
      if (cents !== null) amount = formatMoney(cents, false);
    }
    return { ...current, kind: f.kind, label: f.label, rate: f.rate, amount };
  });
  const kept = new Set(newItems.map((i) => i.id));
  const orphans = sheet.earnings
    .filter((e) => (e.payItemId === null || !kept.has(e.payItemId)) && e.amount.trim() !== '')
    .map((e) => ({ ...e, payItemId: null }));
  return { ...sheet, name: employee.name, earnings: [...earnings, ...orphans] };
}

// A saved stub line, as the database answers it.
export interface StubLine {
  type: string;
  code: string;
  label: string;
  payItemId: number | null;
  hours: number | null;
  amount: number;
}

export interface SavedPaycheck {
  employeeId: number;
  name: string;
  id: number | null;
  reference: string;
}

// A saved paycheck back as a sheet, to edit it or (copy) to start a new
// payroll from it. Saved amounts are kept as they are: nothing is recomputed.
export function sheetFromLines(paycheck: SavedPaycheck, lines: StubLine[], items: PayItem[], copy: boolean): PaycheckSheet {
  const earnings: SheetEarning[] = lines
    .filter((l) => l.type === 'earning' || l.type === 'reimbursement')
    .map((line) => {
      const item = items.find((i) => i.id === line.payItemId);
      const kind = item?.kind ?? (isPayKind(line.code) ? line.code : 'other');
      let rate: number | null = null;
      if (isPerHour(kind)) rate = item?.rate ?? (line.hours ? Math.round(line.amount / line.hours) : null);
      return {
        payItemId: item ? item.id : null,
        kind,
        label: line.label,
        rate,
        hours: line.hours === null || line.hours === undefined ? '' : String(line.hours),
        amount: amountText(line.amount),
      };
    });
  for (const item of items) {
    if (earnings.some((e) => e.payItemId === item.id)) continue;
    earnings.push({
      payItemId: item.id,
      kind: item.kind,
      label: item.name,
      rate: isPerHour(item.kind) ? item.rate : null,
      hours: '',
      amount: '',
    });
  }
  const employeeTaxes: Record<string, string> = {};
  const employerTaxes: Record<string, string> = {};
  for (const line of lines) {
    if (line.type === 'employee_tax') employeeTaxes[line.code] = amountText(line.amount);
    if (line.type === 'employer_tax') employerTaxes[line.code] = amountText(line.amount);
  }
  return {
    employeeId: paycheck.employeeId,
    name: paycheck.name,
    include: true,
    id: copy ? null : paycheck.id,
    reference: copy ? '' : paycheck.reference,
    earnings,
    employeeTaxes,
    employerTaxes,
    employeeEdited: [],
    employerEdited: FICA_CODES.filter((code) => (employerTaxes[code] ?? '') !== (employeeTaxes[code] ?? '')),
    deductions: lines
      .filter((l) => l.type === 'deduction')
      .map((l) => ({ label: l.label, amount: amountText(l.amount), beforeFica: l.code === BEFORE_FICA })),
  };
}

// Hours from tracked time go on the first hourly earning, unless the user
// typed other hours there.
export function fillHoursFromTime(sheet: PaycheckSheet, hours: string, earlier: string | null): PaycheckSheet {
  const index = sheet.earnings.findIndex((e) => e.kind === 'hourly');
  if (index < 0) return sheet;
  const earning = sheet.earnings[index];
  if (earning.hours.trim() !== '' && earning.hours !== earlier) return sheet;
  if (earning.hours === hours) return sheet;
  const cents = hoursAmount(hours, earning.rate);
  const amount = cents !== null ? formatMoney(cents, false) : hours.trim() === '' ? '' : earning.amount;
  const earnings = sheet.earnings.map((e, i) => (i === index ? { ...e, hours, amount } : e));
  return { ...sheet, earnings };
}

export interface BuiltPaycheck {
  lines: PaycheckLineInput[];
  splits: SplitInput[];
  gross: number;
  reimbursements: number;
  employeeTaxes: number;
  deductions: number;
  employerTaxes: number;
  net: number;
  errors: string[];
}

const sum = (lines: PaycheckLineInput[], type: LineType) =>
  lines.filter((l) => l.type === type).reduce((total, l) => total + l.amount, 0);

// The stub lines and the entry of one sheet, with every problem found. Zero
// amounts make no line; the entry's splits always balance.
export function buildPaycheck(sheet: PaycheckSheet, accounts: PayrollAccountIds, payFrom: number | null): BuiltPaycheck {
  const errors: string[] = [];
  const money = (text: string | undefined, what: string): number => {
    if (text === undefined || text.trim() === '') return 0;
    const cents = parseMoney(text);
    if (cents === null || cents < 0) {
      errors.push(`Check ${sheet.name}'s ${what}: enter an amount like 125.00.`);
      return 0;
    }
    return cents;
  };
  const lines: PaycheckLineInput[] = [];

  for (const earning of sheet.earnings) {
    const amount = money(earning.amount, earning.label);
    let hours: number | null = null;
    if (earning.hours.trim() !== '') {
      const h = Number(earning.hours.trim());
      if (Number.isFinite(h)) hours = h;
      else errors.push(`Check ${sheet.name}'s ${earning.label} hours.`);
    }
    if (amount === 0) continue;
    lines.push({
      type: earning.kind === 'reimbursement' ? 'reimbursement' : 'earning',
      code: earning.kind,
      label: earning.label,
      payItemId: earning.payItemId,
      hours,
      amount,
    });
  }
  for (const tax of EMPLOYEE_TAXES) {
    const amount = money(sheet.employeeTaxes[tax.code], `${tax.label} withheld`);
    if (amount !== 0) lines.push({ type: 'employee_tax', code: tax.code, label: tax.label, payItemId: null, hours: null, amount });
  }
  for (const deduction of sheet.deductions) {
    const label = deduction.label.trim();
    const amount = money(deduction.amount, label || 'deduction');
    if (amount === 0) continue;
    lines.push({
      type: 'deduction',
      code: deduction.beforeFica ? BEFORE_FICA : 'other',
      label: label || 'Deduction',
      payItemId: null,
      hours: null,
      amount,
    });
  }
  for (const tax of EMPLOYER_TAXES) {
    const amount = money(sheet.employerTaxes[tax.code], `employer ${tax.label}`);
    if (amount !== 0) lines.push({ type: 'employer_tax', code: tax.code, label: tax.label, payItemId: null, hours: null, amount });
  }

  const gross = sum(lines, 'earning');
  const reimbursements = sum(lines, 'reimbursement');
  const employeeTaxes = sum(lines, 'employee_tax');
  const deductions = sum(lines, 'deduction');
  const employerTaxes = sum(lines, 'employer_tax');
  const net = gross + reimbursements - employeeTaxes - deductions;

  if (gross + reimbursements === 0) {
    errors.push(`${sheet.name} has no pay. Enter hours or an amount, or leave them out of this payroll.`);
  } else if (net < 0) {
    errors.push(`${sheet.name}'s taxes and deductions are more than their pay.`);
  }
  if (payFrom === null) errors.push('Choose the account paychecks are paid from.');

  const splits: SplitInput[] = [
    { accountId: accounts.wages, amount: gross + reimbursements, memo: 'Gross pay' },
    { accountId: accounts.taxes, amount: employerTaxes, memo: 'Employer taxes' },
    { accountId: payFrom ?? 0, amount: -net, memo: 'Net pay' },
    { accountId: accounts.liabilities, amount: -(employeeTaxes + deductions + employerTaxes), memo: 'Taxes and deductions owed' },
  ].filter((s) => s.amount !== 0);

  return { lines, splits, gross, reimbursements, employeeTaxes, deductions, employerTaxes, net, errors };
}
