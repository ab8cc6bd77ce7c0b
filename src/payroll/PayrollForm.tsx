import { useEffect, useRef, useState } from 'react';
import { EntryEffects, TransactionFormShell, type FormMessage } from '../formShell';
import { formatDate, formatMoney, today } from '../format';
import { isBankOrCard, loadAccounts, type AccountRow, type SplitInput } from '../ledger';
import { usePrintLater } from '../purchases';
import { minutesByPerson, minutesToHours } from '../sales';
import { AccountPicker, DateField, PageStatus, useQuery } from '../ui';
import { EmployeeForm } from './EmployeeForm';
import { isPayableOn, loadEmployees, loadPayItems, type Employee } from './employees';
import { applyFica, ficaWages, type PayItem, type PaycheckSheet } from './model';
import { PaycheckCard } from './PaycheckCard';
import { savePayrollRun } from './payrollSave';
import { deletePayRun, ficaWagesBefore, loadPayRun, loadPayRuns, type LoadedPayRun, type PaycheckInput } from './payRuns';
import { ensurePayrollAccounts, loadPaySchedule, savePayrollAccounts } from './payrollSettings';
import { PayScheduleDialog } from './PayScheduleDialog';
import { commonSchedule, nextPayrollDate, periodForPayDate, schedulePeriod, type PaySchedule, type Period } from './schedule';
import { buildPaycheck, fillHoursFromTime, newPaycheckSheet, refreshSheetPay, sheetFromLines, type BuiltPaycheck, type PayrollAccountIds } from './sheets';
import './payroll.css';

interface Loaded {
  accounts: AccountRow[];
  employees: Employee[];
  items: Map<number, PayItem[]>;
  payDates: string[];
  run: LoadedPayRun | null;
  newest: LoadedPayRun | null;
  schedule: PaySchedule | null;
  payrollAccounts: PayrollAccountIds;
  firstPayDate: string;
  earlier: Map<number, number>;
}

async function loadPayrollForm(runId: number | null): Promise<Loaded> {
  const payrollAccounts = await ensurePayrollAccounts();
  const [accounts, employees, runs, run, schedule] = await Promise.all([
    loadAccounts(),
    loadEmployees(),
    loadPayRuns(),
    runId === null ? Promise.resolve(null) : loadPayRun(runId),
    loadPaySchedule(),
  ]);
  if (runId !== null && run === null) throw 'This payroll no longer exists.';
  const items = new Map(await Promise.all(employees.map(async (e) => [e.id, await loadPayItems(e.id)] as const)));
  const newest = runId === null && runs.length > 0 ? await loadPayRun(runs[0].id) : null;
  const payDates = runs.map((r) => r.pay_date);
  const firstPayDate = run?.payDate ?? (schedule ? nextPayrollDate(schedule, today(), payDates) : today());
  const earlier = await ficaWagesBefore(firstPayDate, runId);
  return { accounts, employees, items, payDates, run, newest, schedule, payrollAccounts, firstPayDate, earlier };
}

export interface PayrollFormLoaderProps {
  runId: number | null;
  onClose: (message: string | null) => void;
}

export function PayrollFormLoader({ runId, onClose }: PayrollFormLoaderProps) {
  const state = useQuery(() => loadPayrollForm(runId), [runId]);
  if (state.status !== 'ok') return <PageStatus state={state} />;
  return <PayrollForm loaded={state.data} onClose={onClose} />;
}

const sheetEmployee = (e: Employee) => ({ id: e.id, name: e.name, schedule: e.pay_schedule });
const byName = (a: PaycheckSheet, b: PaycheckSheet) => a.name.localeCompare(b.name, undefined, { sensitivity: 'base' });
const fallbackOf = (loaded: Loaded) => loaded.schedule?.frequency ?? commonSchedule(loaded.employees.filter((e) => isPayableOn(e, today())).map((e) => e.pay_schedule));

function periodOf(loaded: Loaded, schedule: PaySchedule | null, payDate: string): Period {
  return schedule ? schedulePeriod(schedule, payDate) : periodForPayDate(fallbackOf(loaded), payDate);
}

// Employees payable on the date without a sheet yet, left out at first.
function missingSheets(loaded: Loaded, have: PaycheckSheet[], payDate: string): PaycheckSheet[] {
  const present = new Set(have.map((s) => s.employeeId));
  return loaded.employees
    .filter((e) => !present.has(e.id) && isPayableOn(e, payDate))
    .map((e) => ({ ...newPaycheckSheet(sheetEmployee(e), loaded.items.get(e.id) ?? [], fallbackOf(loaded)), include: false }));
}

function startingSheets(loaded: Loaded): PaycheckSheet[] {
  const { run } = loaded;
  if (run) {
    const saved = run.paychecks.map((p) => sheetFromLines(p, p.lines, loaded.items.get(p.employeeId) ?? [], false));
    return [...saved, ...missingSheets(loaded, saved, run.payDate)].sort(byName);
  }
  return loaded.employees
    .filter((e) => isPayableOn(e, loaded.firstPayDate))
    .map((e) => applyFica(newPaycheckSheet(sheetEmployee(e), loaded.items.get(e.id) ?? [], fallbackOf(loaded)), loaded.earlier.get(e.id) ?? 0, loaded.firstPayDate))
    .sort(byName);
}

// Splits summed per account, zero sums left out: what the whole payroll does.
export function netByAccount(splits: SplitInput[]): SplitInput[] {
  const sums = new Map<number, number>();
  for (const s of splits) sums.set(s.accountId, (sums.get(s.accountId) ?? 0) + s.amount);
  return [...sums].filter(([, amount]) => amount !== 0).map(([accountId, amount]) => ({ accountId, amount }));
}

const plural = (n: number, word: string) => `${n} ${word}${n === 1 ? '' : 's'}`;

// Recording a payroll by hand, or changing one: the dates, the account it is
// paid from, and each employee's paycheck.
export function PayrollForm({ loaded, onClose }: { loaded: Loaded; onClose: (message: string | null) => void }) {
  const { run } = loaded;
  const [runId, setRunId] = useState<number | null>(run?.id ?? null);
  const [payDate, setPayDate] = useState(loaded.firstPayDate);
  const startPeriod = run ? { start: run.periodStart ?? '', end: run.periodEnd ?? '' } : periodOf(loaded, loaded.schedule, loaded.firstPayDate);
  const [period, setPeriod] = useState<Period>(startPeriod);
  const firstBank = loaded.accounts.find((a) => a.subtype === 'bank' && a.is_active === 1)?.id ?? null;
  const [payFrom, setPayFrom] = useState<number | null>(run?.bankId ?? loaded.newest?.bankId ?? firstBank);
  const accounts = loaded.accounts;
  const [payrollAccounts, setPayrollAccounts] = useState(loaded.payrollAccounts);
  const [sheets, setSheets] = useState(() => startingSheets(loaded));
  const [employees, setEmployees] = useState(loaded.employees);
  const [items, setItems] = useState(loaded.items);
  const [schedule, setSchedule] = useState(loaded.schedule);
  const earlier = useRef(loaded.earlier);
  const ficaDate = useRef(loaded.firstPayDate);
  const [fromTime, setFromTime] = useState<Map<number, string>>(new Map());
  const [showErrors, setShowErrors] = useState(false);
  const [saving, setSaving] = useState(false);
  const [message, setMessage] = useState<FormMessage | null>(null);
  const [editingEmployee, setEditingEmployee] = useState<Employee | null>(null);
  const [scheduleOpen, setScheduleOpen] = useState(false);
  const isNew = run === null;
  const [printLater, setPrintLater] = usePrintLater(run?.paychecks[0]?.id ?? null);
  const payFromBank = accounts.find((a) => a.id === payFrom)?.subtype === 'bank';
  const numberedLater = payFromBank && printLater;

  // Social Security and Medicare follow the pay date's earlier wages; an
  // answer for a date since changed again is dropped.
  useEffect(() => {
    if (!payDate || payDate === ficaDate.current) return;
    const date = payDate;
    ficaDate.current = date;
    void ficaWagesBefore(date, run?.id ?? null).then((wages) => {
      if (ficaDate.current !== date) return;
      earlier.current = wages;
      setSheets((all) => all.map((s) => applyFica(s, wages.get(s.employeeId) ?? 0, date)));
    });
  }, [payDate]);

  // A new payroll's hours come from the time entered in its period.
  useEffect(() => {
    if (!isNew || !period.start || !period.end || period.start > period.end) return;
    let live = true;
    void minutesByPerson(period.start, period.end).then((minutes) => {
      if (!live) return;
      const filled = new Map<number, string>();
      setSheets((all) =>
        all.map((s) => {
          const hours = minutes.has(s.employeeId) ? String(minutesToHours(minutes.get(s.employeeId)!)) : '';
          if (hours) filled.set(s.employeeId, hours);
          const next = fillHoursFromTime(s, hours, fromTime.get(s.employeeId) ?? null);
          return ficaWages(next) !== ficaWages(s) ? applyFica(next, earlier.current.get(s.employeeId) ?? 0, payDate) : next;
        }),
      );
      setFromTime(filled);
    });
    return () => {
      live = false;
    };
  }, [period.start, period.end]);

  const changeDate = (date: string) => {
    setPayDate(date);
    if (isNew && date) setPeriod(periodOf(loaded, schedule, date));
  };
  const changeSheet = (next: PaycheckSheet) => {
    setSheets((all) =>
      all.map((s) => {
        if (s.employeeId !== next.employeeId) return s;
        return ficaWages(next) !== ficaWages(s) ? applyFica(next, earlier.current.get(s.employeeId) ?? 0, payDate) : next;
      }),
    );
    setMessage(null);
  };

  const included = sheets.filter((s) => s.include);
  const built = new Map<number, BuiltPaycheck>(sheets.map((s) => [s.employeeId, buildPaycheck(s, payrollAccounts, payFrom)]));
  const includedBuilt = included.map((s) => built.get(s.employeeId)!);
  const problems = [
    ...(included.length === 0 ? ['Choose at least one employee to pay.'] : []),
    ...(period.start && period.end && period.start > period.end ? ['The pay period starts after it ends.'] : []),
    ...includedBuilt.flatMap((b) => b.errors),
  ];
  const total = (pick: (b: BuiltPaycheck) => number) => includedBuilt.reduce((sum, b) => sum + pick(b), 0);
  const net = total((b) => b.net);

  const memo = period.start && period.end ? `Pay period ${formatDate(period.start)} – ${formatDate(period.end)}` : undefined;
  const paycheckInputs = (): PaycheckInput[] =>
    included.map((s) => {
      const b = built.get(s.employeeId)!;
      const reference = s.reference.trim();
      return {
        id: s.id,
        lines: b.lines,
        txn: {
          kind: 'paycheck',
          date: payDate,
          ...(reference && !numberedLater ? { reference } : {}),
          ...(memo ? { memo } : {}),
          payeeId: s.employeeId,
          splits: b.splits,
        },
      };
    });

  const save = async (): Promise<boolean> => {
    if (problems.length > 0) {
      setShowErrors(true);
      setMessage({ kind: 'error', text: problems[0] });
      return false;
    }
    setSaving(true);
    setMessage(null);
    try {
      await savePayrollAccounts(payrollAccounts);
    } catch {
      // The chosen accounts are saved again with the next try.
    }
    const outcome = await savePayrollRun(
      runId,
      { payDate, periodStart: period.start || null, periodEnd: period.end || null, paychecks: paycheckInputs() },
      numberedLater,
      net,
    );
    setSaving(false);
    if (outcome.kind === 'saved') {
      onClose(outcome.message);
      return true;
    }
    if (outcome.kind === 'marksFailed') {
      setRunId(outcome.runId);
      setSheets((all) => all.map((s) => (outcome.paycheckIds.has(s.employeeId) ? { ...s, id: outcome.paycheckIds.get(s.employeeId)! } : s)));
    }
    setMessage({ kind: 'error', text: outcome.error });
    return false;
  };

  const copyNewest = () => {
    const newest = loaded.newest!;
    const copied = newest.paychecks.map((p) => sheetFromLines(p, p.lines, items.get(p.employeeId) ?? [], true));
    const all = [...copied, ...missingSheets({ ...loaded, employees, items }, copied, payDate)];
    setSheets(all.map((s) => applyFica(s, earlier.current.get(s.employeeId) ?? 0, payDate)).sort(byName));
    setMessage({ kind: 'ok', text: `Filled in from the ${formatDate(newest.payDate)} payroll. Check hours and amounts.` });
  };

  const employeeClosed = async (employee: Employee, text: string | null, removed: boolean | undefined) => {
    setEditingEmployee(null);
    if (!text) return;
    setMessage({ kind: 'ok', text });
    if (removed) {
      setSheets((all) => all.filter((s) => s.employeeId !== employee.id));
      return;
    }
    const [fresh, freshItems] = await Promise.all([loadEmployees(), loadPayItems(employee.id)]);
    const updated = fresh.find((e) => e.id === employee.id);
    setEmployees(fresh);
    setItems((m) => new Map(m).set(employee.id, freshItems));
    if (!updated) return;
    setSheets((all) =>
      all.map((s) => {
        if (s.employeeId !== employee.id) return s;
        const next = refreshSheetPay(s, sheetEmployee(updated), items.get(employee.id) ?? [], freshItems, fallbackOf(loaded));
        return ficaWages(next) !== ficaWages(s) ? applyFica(next, earlier.current.get(s.employeeId) ?? 0, payDate) : next;
      }),
    );
  };

  const scheduleSaved = (saved: PaySchedule | null) => {
    setScheduleOpen(false);
    if (!saved) return;
    setSchedule(saved);
    setMessage({ kind: 'ok', text: 'Pay schedule saved.' });
    if (isNew && payDate === loaded.firstPayDate) {
      const next = nextPayrollDate(saved, today(), loaded.payDates);
      setPayDate(next);
      setPeriod(schedulePeriod(saved, next));
    }
  };

  const snapshot = JSON.stringify({ payDate, period, payFrom, payrollAccounts, sheets });
  const includedCount = included.length;
  const allIncluded = includedCount === sheets.length && sheets.length > 0;
  return (
    <TransactionFormShell
      title={isNew ? 'Record payroll' : `Payroll · ${formatDate(loaded.firstPayDate)}`}
      editingId={runId}
      bankIds={sheets.flatMap((s) => (s.id === null ? [] : [s.id]))}
      noun="payroll"
      saving={saving}
      message={message}
      onSubmit={save}
      onCancel={() => onClose(null)}
      onDelete={
        run
          ? async () => {
              await deletePayRun(run.id);
              onClose(`Payroll for ${formatDate(run.payDate)} deleted.`);
            }
          : undefined
      }
      history={false}
      deleteNote="This permanently removes every paycheck in this payroll and updates account balances and reports. This can't be undone."
      snapshot={snapshot}
    >
      <div className="field-row">
        <label className="field">
          <span>Pay date</span>
          <DateField required value={payDate} onChange={(e) => changeDate(e.target.value)} />
        </label>
        <label className="field">
          <span>Pay period from</span>
          <DateField value={period.start} onChange={(e) => setPeriod((p) => ({ ...p, start: e.target.value }))} />
        </label>
        <label className="field">
          <span>To</span>
          <DateField value={period.end} onChange={(e) => setPeriod((p) => ({ ...p, end: e.target.value }))} />
        </label>
        <label className="field">
          <span>Paid from</span>
          <AccountPicker accounts={accounts} value={payFrom} onChange={setPayFrom} filter={isBankOrCard} allowCreate="bank" ariaLabel="Paid from" />
        </label>
        {payFromBank && (
          <label className="check">
            <input type="checkbox" checked={printLater} onChange={(e) => setPrintLater(e.target.checked)} />
            <span>Print later</span>
          </label>
        )}
      </div>
      <p className="muted">
        Enter paycheck amounts from an outside payroll service's report or pay stubs. Check that any prefilled amounts are correct.{' '}
        {isNew && loaded.newest && (
          <button type="button" className="link-button" onClick={copyNewest}>
            {`Copy the ${formatDate(loaded.newest.payDate)} payroll`}
          </button>
        )}{' '}
        <button type="button" className="link-button" onClick={() => setScheduleOpen(true)}>
          {schedule ? 'Change pay schedule' : 'Set your pay schedule'}
        </button>
      </p>
      <WithholdingHelp />
      {sheets.length === 0 ? (
        <p className="placeholder-line">No employees to pay. Add them on Payroll → Employees first.</p>
      ) : (
        <>
          <div className="paycheck-row">
            <label className="check">
              <input
                type="checkbox"
                checked={allIncluded}
                ref={(box) => {
                  if (box) box.indeterminate = includedCount > 0 && !allIncluded;
                }}
                onChange={() => setSheets((all) => all.map((s) => ({ ...s, include: !allIncluded })))}
              />
              {allIncluded ? 'Uncheck all' : 'Check all'}
            </label>
            <span className="muted">{`${includedCount} of ${sheets.length} included`}</span>
          </div>
          {sheets.map((s) => (
            <PaycheckCard
              key={s.employeeId}
              sheet={s}
              built={built.get(s.employeeId)!}
              showErrors={showErrors}
              onChange={changeSheet}
              onOpenEmployee={() => setEditingEmployee(employees.find((e) => e.id === s.employeeId) ?? null)}
              numberedLater={numberedLater}
              hoursFromTime={fromTime.has(s.employeeId) && s.earnings.some((e) => e.kind === 'hourly' && e.hours === fromTime.get(s.employeeId))}
            />
          ))}
        </>
      )}
      {includedCount > 0 && (
        <table className="data-table compact payroll-totals" aria-label="Payroll totals">
          <tbody>
            <TotalRow label="Gross pay" amount={total((b) => b.gross)} />
            {total((b) => b.reimbursements) > 0 && <TotalRow label="Reimbursements" amount={total((b) => b.reimbursements)} />}
            <TotalRow label="Taxes withheld and deductions" amount={total((b) => b.employeeTaxes + b.deductions)} minus />
            <TotalRow label={`Net pay, ${plural(includedCount, 'paycheck')}`} amount={net} />
            <TotalRow label="Employer taxes" amount={total((b) => b.employerTaxes)} />
            <TotalRow label="Total cost" amount={total((b) => b.gross + b.reimbursements + b.employerTaxes)} />
          </tbody>
        </table>
      )}
      <details>
        <summary>Accounts used</summary>
        <div className="field-row">
          {(
            [
              ['wages', 'Pay (expense)', (a: AccountRow) => a.type === 'expense'],
              ['taxes', 'Employer taxes (expense)', (a: AccountRow) => a.type === 'expense'],
              ['liabilities', 'Taxes and deductions owed', (a: AccountRow) => a.type === 'liability' && !isBankOrCard(a)],
            ] as const
          ).map(([key, label, filter]) => (
            <label className="field" key={key}>
              <span>{label}</span>
              <AccountPicker
                accounts={accounts}
                value={payrollAccounts[key]}
                onChange={(id) => id && setPayrollAccounts((p) => ({ ...p, [key]: id }))}
                filter={(a) => filter(a as AccountRow)}
                allowCreate
                ariaLabel={label}
              />
            </label>
          ))}
        </div>
      </details>
      {problems.length === 0 && (
        <EntryEffects title="What this payroll does" accounts={accounts} splits={netByAccount(includedBuilt.flatMap((b) => b.splits))} />
      )}
      {editingEmployee && (
        <EmployeeForm
          employee={editingEmployee}
          payItems={items.get(editingEmployee.id) ?? []}
          onClose={(text, _id, removed) => void employeeClosed(editingEmployee, text, removed)}
        />
      )}
      {scheduleOpen && <PayScheduleDialog onClose={scheduleSaved} />}
    </TransactionFormShell>
  );
}

function TotalRow({ label, amount, minus = false }: { label: string; amount: number; minus?: boolean }) {
  return (
    <tr>
      <td>{label}</td>
      <td className="num">{`${minus && amount > 0 ? '−' : ''}${formatMoney(amount)}`}</td>
    </tr>
  );
}

function WithholdingHelp() {
  return (
    <details className="withholding-help">
      <summary>Where to find withholding amounts</summary>
      <p className="notice">
        Coming soon: Wendrosil Payroll. It will work out every tax, pay your employees, and file and pay your payroll taxes for you.
      </p>
      <ul>
        <li>Federal income tax: from the employee's W-4 and the IRS tables in Publication 15-T.</li>
        <li>State and local income tax: from your state's withholding tables.</li>
        <li>Federal unemployment (FUTA): usually 0.6% of each employee's first $7,000 of pay in a year.</li>
        <li>State unemployment (SUTA): the rate on your state agency's rate notice, up to the state's wage limit.</li>
        <li>
          Deductions: what the employee agreed to. Tick “Before Social Security and Medicare” for health insurance or an FSA through a cafeteria plan,
          not for a 401(k).
        </li>
        <li>Other state taxes: such as California's Employment Training Tax.</li>
      </ul>
    </details>
  );
}
