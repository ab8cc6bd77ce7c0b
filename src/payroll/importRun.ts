// Importing a payroll report: what it would add (recomputed whenever the
// file, the column roles or the pay-from account change) and the import
// itself, one pay run per pay date with source "import".
import { getDatabase } from '../db';
import { loadSettings, saveSetting } from '../companyData';
import { formatDate, formatMoney } from '../format';
import { errorText } from '../shell';
import { loadEmployees, type Employee } from './employees';
import { columnRolesToSave, type ColumnDetection } from './importColumns';
import {
  fileMismatch,
  groupIntoPayRuns,
  importedSheet,
  matchEmployee,
  readImportedPaychecks,
  type ImportedPaycheck,
  type MatchableEmployee,
} from './importRows';
import { loadAccounts, type AccountRow as Account } from '../ledger';
import { addEmployeesByName } from './employees';
import { ensurePayrollAccounts } from './payrollSettings';
import { deletePayRun, paycheckNets, savePayRun, type PaycheckInput, type PaycheckNet } from './payRuns';
import { OTHER_WAGE_SPENDING_SQL, PAY_RUN_BANK_SQL } from './queries';
import { buildPaycheck, type BuiltPaycheck, type PayrollAccountIds } from './sheets';

const PAY_FROM_PROBLEM = 'Choose the account paychecks are paid from.';
// Stand-in payroll accounts for checking rows before any account is chosen.
const PREVIEW_ACCOUNTS: PayrollAccountIds = { wages: -1, taxes: -2, liabilities: -3 };

export interface ImportContext {
  accounts: Account[];
  employees: Employee[];
  keys: PaycheckNet[];
  saved: Record<string, string>;
  lastBank: number | null;
}

const NEWEST_RUN_SQL = `SELECT r.id FROM pay_runs r
WHERE EXISTS (SELECT 1 FROM paychecks p WHERE p.pay_run_id = r.id)
ORDER BY r.pay_date DESC, r.id DESC LIMIT 1`;

function rememberedRoles(text: string | undefined): Record<string, string> {
  try {
    const value: unknown = JSON.parse(text ?? '');
    return typeof value === 'object' && value !== null && !Array.isArray(value) ? (value as Record<string, string>) : {};
  } catch {
    return {};
  }
}

export async function loadImportContext(): Promise<ImportContext> {
  const db = await getDatabase();
  const [accounts, employees, keys, settings, newest] = await Promise.all([
    loadAccounts(),
    loadEmployees(),
    paycheckNets(),
    loadSettings(),
    db.select<{ id: number }>(NEWEST_RUN_SQL),
  ]);
  let lastBank: number | null = null;
  if (newest.length > 0) {
    const banks = await db.select<{ account_id: number }>(PAY_RUN_BANK_SQL, [newest[0].id]);
    lastBank = banks[0]?.account_id ?? null;
  }
  return { accounts, employees, keys, saved: rememberedRoles(settings.payroll_import_columns), lastBank };
}

// Spending on wage or payroll accounts outside paychecks in the dates, which
// imported paychecks would count a second time.
export async function otherWageSpending(from: string, to: string): Promise<{ count: number; total: number }> {
  const db = await getDatabase();
  const rows = await db.select<{ count: number | null; total: number | null }>(OTHER_WAGE_SPENDING_SQL, [from, to]);
  return { count: rows[0]?.count ?? 0, total: rows[0]?.total ?? 0 };
}

export interface PreviewPaycheck {
  imported: ImportedPaycheck;
  employeeId: number | null;
  built: BuiltPaycheck;
  payDate: string;
  name: string;
}

export interface ImportPreview {
  problems: string[];
  // The paychecks to add (already recorded ones and rows with problems left out).
  paychecks: PreviewPaycheck[];
  runs: number;
  dates: string[];
  first: string | null;
  last: string | null;
  gross: number;
  net: number;
  newNames: string[];
  alreadyRecorded: number;
}

export function previewImport(
  rows: string[][],
  detection: ColumnDetection,
  employees: MatchableEmployee[],
  keys: PaycheckNet[],
  payFrom: number | null,
): ImportPreview {
  const read = readImportedPaychecks(rows, detection);
  const problems = [...read.problems];
  const paychecks: PreviewPaycheck[] = [];
  let alreadyRecorded = 0;
  for (const imported of read.paychecks) {
    const employeeId = matchEmployee(imported.name, employees);
    const built = buildPaycheck(importedSheet(imported, employeeId), PREVIEW_ACCOUNTS, payFrom);
    const errors = built.errors.filter((e) => e !== PAY_FROM_PROBLEM);
    const mismatch = fileMismatch(imported, built);
    if (mismatch) errors.push(mismatch);
    if (errors.length > 0) {
      problems.push(`Row ${imported.row} (${imported.name}, ${formatDate(imported.payDate)}): ${errors[0]}`);
      continue;
    }
    const recorded =
      employeeId !== null && keys.some((k) => k.employee_id === employeeId && k.date === imported.payDate && k.net === built.net);
    if (recorded) {
      alreadyRecorded++;
      continue;
    }
    paychecks.push({ imported, employeeId, built, payDate: imported.payDate, name: imported.name });
  }
  const dates = [...new Set(paychecks.map((p) => p.payDate))].sort();
  const newNames: string[] = [];
  for (const p of paychecks) if (p.employeeId === null && !newNames.includes(p.name)) newNames.push(p.name);
  return {
    problems,
    paychecks,
    runs: groupIntoPayRuns(paychecks).length,
    dates,
    first: dates[0] ?? null,
    last: dates[dates.length - 1] ?? null,
    gross: paychecks.reduce((t, p) => t + p.built.gross, 0),
    net: paychecks.reduce((t, p) => t + p.built.net, 0),
    newNames,
    alreadyRecorded,
  };
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

// The preview's summary lines, as the import dialog shows them.
export function previewLines(preview: ImportPreview, overlap: { count: number; total: number } | null): string[] {
  const lines: string[] = [];
  if (preview.paychecks.length > 0) {
    let dates = formatDate(preview.first!);
    if (preview.last !== preview.first) dates += ` – ${formatDate(preview.last!)}`;
    lines.push(`${plural(preview.runs, 'payroll')} · ${plural(preview.paychecks.length, 'paycheck')} · ${dates}`);
    lines.push(`$${formatMoney(preview.gross)} gross pay, $${formatMoney(preview.net)} net pay.`);
  }
  if (preview.alreadyRecorded > 0) lines.push(`${preview.alreadyRecorded} paychecks are already recorded and will be left alone.`);
  if (preview.newNames.length > 0) {
    const shown = preview.newNames.slice(0, 5).join(', ');
    const more = preview.newNames.length > 5 ? ` and ${preview.newNames.length - 5} more` : '';
    lines.push(`New employees to add: ${shown}${more}.`);
  }
  if (overlap && overlap.count > 0) {
    const many = overlap.count > 1;
    lines.push(
      `${overlap.count} bank or card transaction${many ? 's are' : ' is'} already put to wage or payroll accounts in these dates ($${formatMoney(overlap.total)}). ` +
        'Imported paychecks record that pay too, so it would count twice. Change those transactions to match the paychecks, or import only payrolls before them.',
    );
  }
  return lines;
}

function paycheckInput(p: PreviewPaycheck, employeeId: number, built: BuiltPaycheck): PaycheckInput {
  const { periodStart, periodEnd, reference } = p.imported;
  return {
    id: null,
    lines: built.lines,
    txn: {
      kind: 'paycheck',
      date: p.payDate,
      ...(reference.trim() ? { reference: reference.trim() } : {}),
      ...(periodStart && periodEnd ? { memo: `Pay period ${formatDate(periodStart)} – ${formatDate(periodEnd)}` } : {}),
      payeeId: employeeId,
      splits: built.splits,
    },
  };
}

export interface ImportResult {
  message: string;
  addedNames: string[];
}

// Adds the new employees, saves one pay run per pay date and remembers the
// column roles. On a failure the runs this import saved are taken out again;
// when one of them cannot be, the message names the payrolls that stayed.
export async function runImport(preview: ImportPreview, detection: ColumnDetection, payFrom: number): Promise<ImportResult> {
  const saved: { id: number; payDate: string }[] = [];
  try {
    const accounts = await ensurePayrollAccounts();
    let employeeIds = new Map(preview.paychecks.map((p) => [p, p.employeeId]));
    if (preview.newNames.length > 0) {
      await addEmployeesByName(preview.newNames);
      const employees = await loadEmployees();
      employeeIds = new Map(preview.paychecks.map((p) => [p, p.employeeId ?? matchEmployee(p.name, employees)]));
      for (const name of preview.newNames) {
        if (matchEmployee(name, employees) === null) throw `Couldn't add ${name} as an employee.`;
      }
    }
    const members = preview.paychecks.map((p) => ({ ...p, employeeId: employeeIds.get(p)! }));
    for (const run of groupIntoPayRuns(members)) {
      const paychecks = run.map((p) => {
        const sheet = importedSheet(p.imported, p.employeeId);
        return paycheckInput(p, p.employeeId!, buildPaycheck(sheet, accounts, payFrom));
      });
      const first = run[0].imported;
      const id = await savePayRun(null, {
        payDate: run[0].payDate,
        periodStart: first.periodStart,
        periodEnd: first.periodEnd,
        source: 'import',
        paychecks,
      });
      saved.push({ id, payDate: run[0].payDate });
    }
    await saveSetting('payroll_import_columns', JSON.stringify(columnRolesToSave(detection)));
  } catch (e) {
    throw await undoImport(saved, errorText(e));
  }
  let message = `Imported ${plural(saved.length, 'payroll')} (${plural(preview.paychecks.length, 'paycheck')})`;
  if (preview.newNames.length > 0) message += `; added ${plural(preview.newNames.length, 'employee')}`;
  if (preview.alreadyRecorded > 0) message += `; ${preview.alreadyRecorded} already here`;
  return { message: `${message}.`, addedNames: preview.newNames };
}

// Takes out the runs saved so far and answers the text to show: "Nothing was
// imported" only when every one of them is gone.
async function undoImport(saved: { id: number; payDate: string }[], failure: string): Promise<string> {
  const stayed: string[] = [];
  for (const run of saved) {
    try {
      await deletePayRun(run.id);
    } catch {
      stayed.push(run.payDate);
    }
  }
  if (stayed.length === 0) return `Nothing was imported: ${failure}`;
  const dates = [...new Set(stayed)].map(formatDate).join(', ');
  const one = stayed.length === 1;
  return `The import stopped: ${failure} The payroll${one ? '' : 's'} of ${dates} ${one ? 'was' : 'were'} saved before that and couldn't be taken out again, so ${one ? 'it stays' : 'they stay'} in your books.`;
}
