// The rows of a payroll report as paychecks: names, dates and amounts read
// by the column roles, each row checked against the totals the report gives,
// names matched to employees and paychecks grouped into pay runs.
import { parseDateText } from '../banking';
import { formatMoney, parseMoney } from '../format';
import type { ColumnDetection } from './importColumns';
import { EMPLOYEE_TAXES, EMPLOYER_TAXES, FICA_CODES, isPayKind, isPerHour, type PayKind, type PaycheckSheet } from './model';
import type { BuiltPaycheck } from './sheets';
import { contactNameKey as nameKey } from '../imports';

export interface ImportedEarning {
  kind: PayKind;
  label: string;
  amount: number;
}

export interface ImportedPaycheck {
  row: number;
  name: string;
  payDate: string;
  periodStart: string | null;
  periodEnd: string | null;
  reference: string;
  hours: number | null;
  earnings: ImportedEarning[];
  employeeTaxes: Record<string, number>;
  employerTaxes: Record<string, number>;
  deductions: { label: string; amount: number }[];
  grossInFile: number | null;
  netInFile: number | null;
  employeeTaxesInFile: number | null;
  employerTaxesInFile: number | null;
  // The first earning was made from the file's gross, the row having no pay
  // columns of its own.
  grossOnly: boolean;
}

const COMPANY_WORDS = /\b(inc|llc|co|corp|ltd)\b/i;

// "Lee, Ann" as "Ann Lee"; a company written with a comma ("Acme, Inc")
// and everything else keep their words, spaces tidied.
export function personName(text: string): string {
  const parts = text.split(',');
  if (parts.length === 2 && parts[0].trim() !== '' && parts[1].trim() !== '' && !COMPANY_WORDS.test(text)) {
    return `${parts[1].trim()} ${parts[0].trim()}`.replace(/\s+/g, ' ');
  }
  return text.trim().replace(/\s+/g, ' ');
}

// Names are matched by the contact list's key: case, punctuation, "&", a
// leading "the" and company endings do not count.
export { nameKey };

function readAmount(cell: string): number | null {
  if (cell.trim() === '') return 0;
  const cents = parseMoney(cell);
  return cents === null ? null : Math.abs(cents);
}

// The columns a report gives as totals, to check each row against.
const IN_FILE_TOTALS: Record<string, 'grossInFile' | 'netInFile' | 'employeeTaxesInFile' | 'employerTaxesInFile'> = {
  gross: 'grossInFile',
  net: 'netInFile',
  employee_tax_total: 'employeeTaxesInFile',
  employer_tax_total: 'employerTaxesInFile',
};

const startsWithTotal = (text: string) => text.trim().toLowerCase().startsWith('total');

// Every paycheck the report's rows hold, and the rows it could not read.
export function readImportedPaychecks(rows: string[][], detection: ColumnDetection): { paychecks: ImportedPaycheck[]; problems: string[] } {
  const { headerRow, headers, roles } = detection;
  const columnOf = (role: string) => roles.indexOf(role);
  const cellOf = (row: string[], role: string) => {
    const i = columnOf(role);
    return i < 0 ? '' : (row[i] ?? '').trim();
  };
  const paychecks: ImportedPaycheck[] = [];
  const problems: string[] = [];
  let carried = '';

  for (let r = headerRow + 1; r < rows.length; r++) {
    const row = rows[r];
    const rowName =
      columnOf('employee') >= 0
        ? cellOf(row, 'employee')
        : [cellOf(row, 'first_name'), cellOf(row, 'last_name')].filter(Boolean).join(' ');
    const payDate = parseDateText(cellOf(row, 'pay_date'));
    if (!payDate) {
      const filled = row.map((c) => c.trim()).filter(Boolean);
      if (filled.length === 1 && !startsWithTotal(filled[0])) carried = filled[0];
      continue;
    }
    const name = personName(rowName || carried);
    if (name === '' || startsWithTotal(name)) continue;

    const paycheck: ImportedPaycheck = {
      row: r + 1,
      name,
      payDate,
      periodStart: parseDateText(cellOf(row, 'period_start')),
      periodEnd: parseDateText(cellOf(row, 'period_end')),
      reference: cellOf(row, 'reference'),
      hours: null,
      earnings: [],
      employeeTaxes: {},
      employerTaxes: {},
      deductions: [],
      grossInFile: null,
      netInFile: null,
      employeeTaxesInFile: null,
      employerTaxesInFile: null,
      grossOnly: false,
    };
    const period = cellOf(row, 'period').split(/\s+[-–—]\s+/);
    if (period.length === 2) {
      paycheck.periodStart ??= parseDateText(period[0]);
      paycheck.periodEnd ??= parseDateText(period[1]);
    }

    let badHeader: string | null = null;
    roles.forEach((role, i) => {
      const cell = row[i] ?? '';
      if (role === 'hours') {
        const hours = Number(cell.replace(/,/g, '').trim());
        if (cell.trim() !== '' && Number.isFinite(hours) && hours !== 0) paycheck.hours = Math.abs(hours);
        return;
      }
      if (!(role in IN_FILE_TOTALS) && role !== 'deduction' && !role.includes(':')) return;
      const amount = readAmount(cell);
      if (amount === null) {
        badHeader ??= headers[i];
        return;
      }
      if (role in IN_FILE_TOTALS) {
        paycheck[IN_FILE_TOTALS[role]] = cell.trim() === '' ? null : amount;
        return;
      }
      if (amount === 0) return;
      const [kind, code] = role.split(':');
      if (role === 'deduction') paycheck.deductions.push({ label: headers[i], amount });
      else if (kind === 'earning' && isPayKind(code)) paycheck.earnings.push({ kind: code, label: headers[i], amount });
      else if (kind === 'employee_tax') paycheck.employeeTaxes[code] = (paycheck.employeeTaxes[code] ?? 0) + amount;
      else if (kind === 'employer_tax') paycheck.employerTaxes[code] = (paycheck.employerTaxes[code] ?? 0) + amount;
    });
    if (badHeader !== null) {
      problems.push(`Row ${paycheck.row} (${name}): "${badHeader}" isn't an amount.`);
      continue;
    }
    const pays = paycheck.earnings.some((e) => e.kind !== 'reimbursement');
    if (!pays && (paycheck.grossInFile ?? 0) > 0) {
      paycheck.earnings.unshift({ kind: 'other', label: 'Gross pay', amount: paycheck.grossInFile! });
      paycheck.grossOnly = true;
    }
    if (paycheck.earnings.length > 0 || (paycheck.netInFile ?? 0) > 0) paychecks.push(paycheck);
  }
  return { paychecks, problems };
}

const twoPlaces = (cents: number) => (cents / 100).toFixed(2);

// The sheet of an imported paycheck: amounts as the file gives them, every
// tax marked as typed so that nothing is worked out instead.
export function importedSheet(paycheck: ImportedPaycheck, employeeId: number | null): PaycheckSheet {
  const earnings = paycheck.earnings.map((e) => ({
    payItemId: null,
    kind: e.kind,
    label: e.label,
    rate: null,
    hours: '',
    amount: twoPlaces(e.amount),
  }));
  if (paycheck.hours !== null && earnings.length > 0) {
    const perHour = earnings.findIndex((e) => isPerHour(e.kind));
    earnings[perHour >= 0 ? perHour : 0].hours = String(paycheck.hours);
  }
  const texts = (taxes: Record<string, number>) => Object.fromEntries(Object.entries(taxes).map(([code, cents]) => [code, twoPlaces(cents)]));
  const allCodes = [...new Set([...FICA_CODES, ...EMPLOYEE_TAXES.map((t) => t.code), ...EMPLOYER_TAXES.map((t) => t.code)])];
  return {
    employeeId: employeeId ?? 0,
    name: paycheck.name,
    include: true,
    id: null,
    reference: paycheck.reference,
    earnings,
    employeeTaxes: texts(paycheck.employeeTaxes),
    employerTaxes: texts(paycheck.employerTaxes),
    employeeEdited: allCodes,
    employerEdited: allCodes,
    deductions: paycheck.deductions.map((d) => ({ label: d.label, amount: twoPlaces(d.amount), beforeFica: false })),
  };
}

const dollars = (cents: number) => `$${formatMoney(cents, false)}`;

// Where the row's own totals disagree with its columns, in words; else null.
export function fileMismatch(paycheck: ImportedPaycheck, built: BuiltPaycheck): string | null {
  const gross = paycheck.grossInFile;
  if (gross !== null && !paycheck.grossOnly && gross !== built.gross && gross !== built.gross + built.reimbursements) {
    return `gross pay is ${dollars(gross)} in the file, but the pay columns add up to ${dollars(built.gross)}`;
  }
  if (paycheck.employeeTaxesInFile !== null && paycheck.employeeTaxesInFile !== built.employeeTaxes) {
    return `taxes withheld are ${dollars(paycheck.employeeTaxesInFile)} in the file, but the tax columns add up to ${dollars(built.employeeTaxes)}`;
  }
  if (paycheck.employerTaxesInFile !== null && paycheck.employerTaxesInFile !== built.employerTaxes) {
    return `employer taxes are ${dollars(paycheck.employerTaxesInFile)} in the file, but the tax columns add up to ${dollars(built.employerTaxes)}`;
  }
  if (paycheck.netInFile !== null && paycheck.netInFile !== built.net) {
    return `net pay is ${dollars(paycheck.netInFile)} in the file, but works out to ${dollars(built.net)}`;
  }
  return null;
}

export interface MatchableEmployee {
  id: number;
  name: string;
  first_name?: string | null;
  last_name?: string | null;
}

const withoutInitials = (key: string) =>
  key
    .split(' ')
    .filter((w) => w.length > 1)
    .join(' ');

// The employee a report's name means: same key by display name or by first
// and last name; failing that, the same with initials left out.
export function matchEmployee(name: string, employees: MatchableEmployee[]): number | null {
  const key = nameKey(personName(name));
  const keysOf = (e: MatchableEmployee) => {
    const keys = [nameKey(e.name)];
    if (e.first_name && e.last_name) keys.push(nameKey(`${e.first_name} ${e.last_name}`));
    return keys;
  };
  const exact = employees.find((e) => keysOf(e).includes(key));
  if (exact) return exact.id;
  const short = withoutInitials(key);
  const loose = employees.find((e) => keysOf(e).map(withoutInitials).includes(short));
  return loose ? loose.id : null;
}

export interface RunMember {
  payDate: string;
  employeeId: number | null;
  name: string;
}

// Paychecks into pay runs: one run per pay date, and another run of the same
// date for an employee paid twice on it.
export function groupIntoPayRuns<T extends RunMember>(paychecks: T[]): T[][] {
  const sorted = [...paychecks].sort((a, b) => (a.payDate < b.payDate ? -1 : a.payDate > b.payDate ? 1 : 0));
  const who = (p: RunMember) => (p.employeeId !== null ? `id:${p.employeeId}` : `name:${p.name.toLowerCase()}`);
  const runs: T[][] = [];
  for (const paycheck of sorted) {
    const run = runs.find((r) => r[0].payDate === paycheck.payDate && !r.some((p) => who(p) === who(paycheck)));
    if (run) run.push(paycheck);
    else runs.push([paycheck]);
  }
  return runs;
}
