// Saving the payroll form: the run, then its checks on or off the print
// list. Once the run is saved the form edits that run, so a failure after
// that point never leads to the payroll being recorded twice.
import { formatDate, formatMoney } from '../format';
import { markPrintLater } from '../purchases';
import { errorText } from '../shell';
import { loadPayRun, savePayRun, type PayRunInput } from './payRuns';

export interface PayrollSaveSteps {
  savePayRun: typeof savePayRun;
  loadPayRun: typeof loadPayRun;
  markPrintLater: (id: number, on: boolean) => Promise<void>;
}

const REAL_STEPS: PayrollSaveSteps = { savePayRun, loadPayRun, markPrintLater };

export type PayrollSaveOutcome =
  // Saved and marked: the form closes with the message.
  | { kind: 'saved'; message: string }
  // Nothing was saved: the form stays as it was.
  | { kind: 'failed'; error: string }
  // The run was saved but its print marks were not: the form now edits the
  // saved run (runId, and each employee's paycheck id) and says so.
  | { kind: 'marksFailed'; runId: number; paycheckIds: Map<number, number>; error: string };

export function savedMessage(payDate: string, count: number, net: number, printLater: boolean): string {
  const text = `Payroll for ${formatDate(payDate)} saved: ${count} paycheck${count === 1 ? '' : 's'}, $${formatMoney(net)} net pay.`;
  return printLater ? `${text} Print the paychecks from Payroll → Print checks.` : text;
}

const withoutErrorWord = (e: unknown) => errorText(e).replace(/^Error: /, '');

export async function savePayrollRun(
  runId: number | null,
  run: PayRunInput,
  printLater: boolean,
  net: number,
  steps: PayrollSaveSteps = REAL_STEPS,
): Promise<PayrollSaveOutcome> {
  let savedId: number;
  try {
    savedId = await steps.savePayRun(runId, run);
  } catch (e) {
    return { kind: 'failed', error: withoutErrorWord(e) };
  }
  const message = savedMessage(run.payDate, run.paychecks.length, net, printLater);
  if (!printLater && runId === null) return { kind: 'saved', message };
  let paycheckIds = new Map<number, number>();
  try {
    const saved = await steps.loadPayRun(savedId);
    paycheckIds = new Map((saved?.paychecks ?? []).map((p) => [p.employeeId, p.id]));
    for (const id of paycheckIds.values()) await steps.markPrintLater(id, printLater);
  } catch (e) {
    return {
      kind: 'marksFailed',
      runId: savedId,
      paycheckIds,
      error: `The payroll was saved, but its checks couldn't be put on the print list: ${withoutErrorWord(e)} Save again to try the print marks once more.`,
    };
  }
  return { kind: 'saved', message };
}
