// Pay runs: saving and deleting them through the back end, and the reads the
// payroll screens, the reports and other areas make of them.
import { getDatabase } from '../db';
import { invoke } from '../shell';
import { validateTransaction, type TransactionInput } from '../ledger';
import {
  FICA_WAGES_BEFORE_SQL,
  PAY_RUN_BANK_SQL,
  PAY_RUN_LINES_SQL,
  PAY_RUN_OF_SQL,
  PAY_RUN_PAYCHECKS_SQL,
  PAY_RUN_SQL,
  PAY_RUNS_SQL,
  PAYCHECK_NETS_SQL,
} from './queries';
import type { PaycheckLineInput, StubLine } from './sheets';

export type PayRunSource = 'manual' | 'import' | 'service';

export interface PaycheckInput {
  id: number | null;
  txn: TransactionInput;
  lines: PaycheckLineInput[];
}

export interface PayRunInput {
  payDate: string;
  periodStart: string | null;
  periodEnd: string | null;
  source?: PayRunSource | null;
  paychecks: PaycheckInput[];
}

// Each paycheck's entry is checked here first, so the first one the ledger
// would refuse is named before anything is sent. Answers the run's id.
export async function savePayRun(id: number | null, run: PayRunInput): Promise<number> {
  for (const paycheck of run.paychecks) {
    const problems = validateTransaction(paycheck.txn);
    if (problems.length > 0) throw problems.join(' ');
  }
  return invoke<number>('save_pay_run', { id, run });
}

export async function deletePayRun(id: number): Promise<void> {
  await invoke('delete_pay_run', { id });
}

export interface PayRunSummary {
  id: number;
  pay_date: string;
  period_start: string | null;
  period_end: string | null;
  source: PayRunSource;
  paychecks: number;
  gross: number;
  employee_taxes: number;
  employer_taxes: number;
  net: number;
}

// Every run that has paychecks, newest first, with its totals.
export async function loadPayRuns(): Promise<PayRunSummary[]> {
  const db = await getDatabase();
  return db.select<PayRunSummary>(PAY_RUNS_SQL);
}

export interface LoadedPaycheck {
  id: number;
  employeeId: number;
  name: string;
  reference: string;
  memo: string;
  lines: StubLine[];
}

export interface LoadedPayRun {
  id: number;
  payDate: string;
  periodStart: string | null;
  periodEnd: string | null;
  bankId: number | null;
  paychecks: LoadedPaycheck[];
}

// One run for editing, or null when it no longer exists.
export async function loadPayRun(id: number): Promise<LoadedPayRun | null> {
  const db = await getDatabase();
  const [runs, paychecks, lines, banks] = await Promise.all([
    db.select<{ id: number; pay_date: string; period_start: string | null; period_end: string | null }>(PAY_RUN_SQL, [id]),
    db.select<{ id: number; employee_id: number; name: string; reference: string | null; memo: string | null }>(
      PAY_RUN_PAYCHECKS_SQL,
      [id],
    ),
    db.select<StubLine & { transaction_id: number }>(PAY_RUN_LINES_SQL, [id]),
    db.select<{ account_id: number }>(PAY_RUN_BANK_SQL, [id]),
  ]);
  const run = runs[0];
  if (!run) return null;
  return {
    id: run.id,
    payDate: run.pay_date,
    periodStart: run.period_start,
    periodEnd: run.period_end,
    bankId: banks[0]?.account_id ?? null,
    paychecks: paychecks.map((p) => ({
      id: p.id,
      employeeId: p.employee_id,
      name: p.name,
      reference: p.reference ?? '',
      memo: p.memo ?? '',
      lines: lines
        .filter((l) => l.transaction_id === p.id)
        .map(({ type, code, label, payItemId, hours, amount }) => ({ type, code, label, payItemId, hours, amount })),
    })),
  };
}

// The run a paycheck transaction belongs to, or null.
export async function payRunOf(transactionId: number): Promise<number | null> {
  const db = await getDatabase();
  const rows = await db.select<{ pay_run_id: number }>(PAY_RUN_OF_SQL, [transactionId]);
  return rows[0]?.pay_run_id ?? null;
}

export interface PaycheckNet {
  employee_id: number;
  date: string;
  net: number;
}

// Every paycheck's employee, date and net pay (the import recognises
// paychecks already recorded by them).
export async function paycheckNets(): Promise<PaycheckNet[]> {
  const db = await getDatabase();
  return db.select<PaycheckNet>(PAYCHECK_NETS_SQL);
}

// Per employee, the FICA wages of the paychecks from 1 January of the pay
// date's year through the pay date, leaving out the run being edited.
export async function ficaWagesBefore(payDate: string, payRunId: number | null): Promise<Map<number, number>> {
  const db = await getDatabase();
  const rows = await db.select<{ employee_id: number; wages: number }>(FICA_WAGES_BEFORE_SQL, [
    `${payDate.slice(0, 4)}-01-01`,
    payDate,
    payRunId,
  ]);
  return new Map(rows.map((r) => [r.employee_id, r.wages]));
}
