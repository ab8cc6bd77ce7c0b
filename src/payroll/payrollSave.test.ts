import { describe, expect, it, vi } from 'vitest';
import type { LoadedPayRun, PayRunInput } from './payRuns';
import { savedMessage, savePayrollRun, type PayrollSaveSteps } from './payrollSave';

const run: PayRunInput = { payDate: '2026-12-18', periodStart: null, periodEnd: null, paychecks: [] };
const saved: LoadedPayRun = {
  id: 41, payDate: '2026-12-18', periodStart: null, periodEnd: null, bankId: 1,
  paychecks: [
    { id: 501, employeeId: 7, name: 'Ann Lee', reference: '', memo: '', lines: [] },
    { id: 502, employeeId: 8, name: 'Bo Tran', reference: '', memo: '', lines: [] },
  ],
};

// The save steps as the form calls them; the print list's stand-in can fail,
// which the real checks_to_print table does not do on demand.
function steps(markFails: boolean): PayrollSaveSteps & { marked: [number, boolean][] } {
  const marked: [number, boolean][] = [];
  return {
    marked,
    savePayRun: vi.fn(async (id: number | null) => id ?? 41),
    loadPayRun: vi.fn(async () => saved),
    markPrintLater: vi.fn(async (id: number, on: boolean) => {
      if (markFails && id === 502) throw 'disk I/O error';
      marked.push([id, on]);
    }),
  };
}

describe('savePayrollRun, with stand-in save steps', () => {
  it('a new payroll not printed later is saved without touching the print list', async () => {
    const s = steps(false);
    expect(await savePayrollRun(null, run, false, 87650, s)).toEqual({ kind: 'saved', message: savedMessage('2026-12-18', 0, 87650, false) });
    expect(s.loadPayRun).not.toHaveBeenCalled();
  });

  it('printing later puts every paycheck of the saved run on the list; editing with the box off takes them off', async () => {
    const later = steps(false);
    const outcome = await savePayrollRun(null, run, true, 100, later);
    expect(outcome.kind).toBe('saved');
    expect(later.marked).toEqual([[501, true], [502, true]]);
    const edited = steps(false);
    await savePayrollRun(41, run, false, 100, edited);
    expect(edited.marked).toEqual([[501, false], [502, false]]);
  });

  it('when the print marks fail after a new payroll was saved, the form is told the run it now edits, so a retry rewrites it', async () => {
    const s = steps(true);
    const outcome = await savePayrollRun(null, run, true, 100, s);
    expect(outcome).toEqual({
      kind: 'marksFailed',
      runId: 41,
      paycheckIds: new Map([[7, 501], [8, 502]]),
      error: "The payroll was saved, but its checks couldn't be put on the print list: disk I/O error Save again to try the print marks once more.",
    });
    // The retry saves the same run again rather than a second payroll.
    await savePayrollRun(41, run, true, 100, steps(false));
    expect(s.savePayRun).toHaveBeenCalledTimes(1);
  });

  it('a refused save leaves the form as it was, without a leading "Error: "', async () => {
    const s = steps(false);
    s.savePayRun = vi.fn(async () => {
      throw 'Error: Choose the account paychecks are paid from.';
    });
    expect(await savePayrollRun(null, run, false, 0, s)).toEqual({ kind: 'failed', error: 'Choose the account paychecks are paid from.' });
  });

  it.each([
    [1, false, 'Payroll for 12/18/2026 saved: 1 paycheck, $876.50 net pay.'],
    [2, true, 'Payroll for 12/18/2026 saved: 2 paychecks, $876.50 net pay. Print the paychecks from Payroll → Print checks.'],
  ])('the closing message for %i paycheck(s), printing later %s', (count, later, text) => {
    expect(savedMessage('2026-12-18', count, 87650, later)).toBe(text);
  });
});
