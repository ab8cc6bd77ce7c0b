import { useState } from 'react';
import { PayeeFilesPanel } from '../attachments';
import { formatDate, formatMoney, today } from '../format';
import { kindLabel, setPayeeActive, type PayeeRow } from '../ledger';
import { PayeeNotesPanel, PayeeRemovalDialog } from '../payees';
import { isEncryptedValue, maskedNumber } from '../secure';
import { errorText } from '../shell';
import { COMPUTER_WORD, Dialog, PageStatus, showToast, SplitButton, useQuery } from '../ui';
import { DialogFooter } from './DialogFooter';
import { EmployeeForm } from './EmployeeForm';
import { StatCard } from './StatCard';
import {
  employeePayments,
  employeeStatus,
  FILING_STATUSES,
  loadEmployees,
  loadPayItems,
  SCHEDULE_LABELS,
  setReleaseDate,
  type Employee,
} from './employees';
import { describeRate, payTypeOf, type Frequency } from './model';
import './payroll.css';

async function loadEmployeePage(id: number) {
  const [employees, items, payments] = await Promise.all([loadEmployees(), loadPayItems(id), employeePayments(id)]);
  const employee = employees.find((e) => e.id === id);
  if (!employee) throw 'Employee not found.';
  return { employee, items, payments };
}

// "••" and the last four, the number itself while numbers are shown, or the
// hint of a protected value this computer cannot open.
function numberText(value: string | null, shown: boolean): string {
  if (!value) return '—';
  if (isEncryptedValue(value)) return `${maskedNumber(value)} (locked on this ${COMPUTER_WORD})`;
  return shown ? value : maskedNumber(value);
}

function depositText(e: Employee, shown: boolean): string {
  if (!e.deposit_account) return 'Paper check';
  const account = (type: string | null, number: string | null, routing: string | null) =>
    `${type === 'savings' ? 'Savings' : 'Checking'} ${numberText(number, shown)}${shown && routing ? `, routing ${routing}` : ''}`;
  const first = account(e.deposit_type, e.deposit_account, e.deposit_routing);
  if (!e.deposit2_account) return first;
  return `${first} gets ${formatMoney(e.deposit_amount ?? 0)}; ${account(e.deposit2_type, e.deposit2_account, e.deposit2_routing)} gets the rest`;
}

export interface EmployeePageProps {
  id: number;
  onBack: () => void;
  onOpenTransaction: (id: number) => void;
}

// One employee: their pay, payroll details, files, notes and payments.
export function EmployeePage({ id, onBack, onOpenTransaction }: EmployeePageProps) {
  const [reload, setReload] = useState(0);
  const state = useQuery(() => loadEmployeePage(id), [id, reload]);
  const [dialog, setDialog] = useState<'edit' | 'terminate' | 'remove' | null>(null);
  const [showNumbers, setShowNumbers] = useState(false);
  if (state.status !== 'ok') return <PageStatus state={state} />;
  const { employee: e, items, payments } = state.data;
  const day = today();
  const status = employeeStatus(e, day);
  const refresh = (message: string | null) => {
    if (message) showToast(message);
    setReload((n) => n + 1);
  };
  const act = (work: Promise<unknown>, message: string) => void work.then(() => refresh(message)).catch((err) => showToast(errorText(err)));
  const menu =
    status === 'terminated'
      ? [{ label: 'Rehire', onSelect: () => act(setReleaseDate(e.id, null), `${e.name} is active again.`) }]
      : [
          e.is_active === 1
            ? { label: 'Mark inactive', onSelect: () => act(setPayeeActive(e.id, false), `${e.name} is inactive.`) }
            : { label: 'Mark active', onSelect: () => act(setPayeeActive(e.id, true), `${e.name} is active again.`) },
          { label: 'Terminate…', onSelect: () => setDialog('terminate') },
        ];
  menu.push({ label: 'Delete or merge…', onSelect: () => setDialog('remove') });
  const main = items[0];
  const more = items.length - 1;
  const schedule = e.pay_schedule ? `Paid ${SCHEDULE_LABELS[e.pay_schedule as Frequency].toLowerCase()}` : 'Company pay schedule';
  const hiredHint = e.release_date
    ? e.release_date <= day
      ? `Last day ${formatDate(e.release_date)}`
      : `Leaving ${formatDate(e.release_date)}`
    : 'Still employed';
  const legal = [e.first_name, e.middle_name, e.last_name, e.suffix].filter(Boolean).join(' ');
  const details: [string, string][] = [
    ['Legal name', legal || '—'],
    ['SSN', numberText(e.ssn, showNumbers)],
    ['Birth date', e.birth_date ? formatDate(e.birth_date) : '—'],
    ['Works in', e.work_state || '—'],
    ['W-4 filing status', FILING_STATUSES.find((s) => s.id === e.filing_status)?.label ?? '—'],
    ['Dependents (W-4 step 3)', e.dependents_amount !== null ? formatMoney(e.dependents_amount) : '—'],
    ['Extra withholding', e.extra_withholding !== null ? `${formatMoney(e.extra_withholding)} a paycheck` : '—'],
    ['Direct deposit', depositText(e, showNumbers)],
    ['Emergency contact', [e.emergency_name, e.emergency_phone].filter(Boolean).join(', ') || '—'],
  ];
  return (
    <div className="employee-page">
      <button type="button" className="link-button" onClick={onBack}>
        ← Employees
      </button>
      <div className="page-header">
        <h1 className="page-title">{e.name}</h1>
        {status !== 'active' && <span className="badge">{status === 'terminated' ? 'Terminated' : 'Inactive'}</span>}
        <span className="spacer" />
        <SplitButton label="Edit employee" onClick={() => setDialog('edit')} menuLabel={`More for ${e.name}`} options={menu} />
      </div>
      <p className="muted">
        {[e.job_title, e.employee_number && `ID ${e.employee_number}`, e.email, e.mobile && `Mobile ${e.mobile}`, e.phone, e.address].filter(Boolean).join(' · ')}
      </p>
      <div className="cards">
        <StatCard title={main?.name ?? 'Pay'} value={main ? describeRate(main) || '—' : '—'} hint={`${schedule}${more > 0 ? ` · ${more} more pay type${more > 1 ? 's' : ''}` : ''}`} />
        <StatCard title="Hired" value={e.hire_date ? formatDate(e.hire_date) : '—'} hint={hiredHint} />
        <StatCard title="Last paid" value={e.last_paid ? formatDate(e.last_paid) : '—'} hint={`${e.transaction_count} payments, all time`} />
      </div>
      {items.length > 0 && (
        <section className="screen-card" aria-label="Pay types">
          <h2>Pay types</h2>
          <ul className="plain-list">
            {items.map((item) => {
              const label = payTypeOf(item.kind).label;
              return (
                <li key={item.id}>
                  {`${item.name}${item.name !== label ? ` · ${label}` : ''} ${describeRate(item)}${item.taxable ? '' : ' · not taxed as wages'}`}
                </li>
              );
            })}
          </ul>
        </section>
      )}
      <section className="screen-card" aria-label="Payroll details">
        <div className="page-header">
          <h2>Payroll details</h2>
          <span className="spacer" />
          {(e.ssn || e.deposit_account) && (
            <button type="button" className="link-button" onClick={() => setShowNumbers((s) => !s)}>
              {showNumbers ? 'Hide numbers' : 'Show numbers'}
            </button>
          )}
        </div>
        <dl className="detail-list">
          {details.map(([label, value]) => (
            <div key={label}>
              <dt>{label}</dt>
              <dd>{value}</dd>
            </div>
          ))}
        </dl>
      </section>
      <PayeeFilesPanel payeeId={e.id} hint="W-4, I-9, state withholding form, W-2s, direct deposit authorization." />
      {e.notes && <p className="notes-text">{e.notes}</p>}
      <PayeeNotesPanel payeeId={e.id} />
      <section className="screen-card" aria-label="Payments">
        <h2>Payments</h2>
        {payments.length === 0 ? (
          <p className="placeholder-line">{`No payments to ${e.name} yet.`}</p>
        ) : (
          <table className="data-table">
            <tbody>
              {payments.map((p) => (
                <tr key={p.id} className="clickable" onClick={() => onOpenTransaction(p.id)}>
                  <td>{formatDate(p.date)}</td>
                  <td>{kindLabel(p.kind)}</td>
                  <td>{p.reference}</td>
                  <td>{p.memo}</td>
                  <td className="num">{formatMoney(p.amount)}</td>
                </tr>
              ))}
            </tbody>
          </table>
        )}
      </section>
      {dialog === 'edit' && (
        <EmployeeForm
          employee={e}
          payItems={items}
          onClose={(message, _id, removed) => {
            setDialog(null);
            if (removed) {
              if (message) showToast(message);
              onBack();
            } else refresh(message);
          }}
        />
      )}
      {dialog === 'terminate' && (
        <TerminateDialog
          employee={e}
          onClose={(message) => {
            setDialog(null);
            if (message) refresh(message);
          }}
        />
      )}
      {dialog === 'remove' && (
        <PayeeRemovalDialog
          payee={e as unknown as PayeeRow}
          role="employee"
          onClose={(message, removed) => {
            setDialog(null);
            if (message) showToast(message);
            if (removed) onBack();
            else refresh(null);
          }}
        />
      )}
    </div>
  );
}


// Ends someone's employment on a day; their history stays.
export function TerminateDialog({ employee, onClose }: { employee: Employee; onClose: (message: string | null) => void }) {
  const [date, setDate] = useState(today());
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const save = async () => {
    if (!date) return setError('Choose their last day.');
    if (employee.hire_date && date < employee.hire_date) return setError('Their last day is before their hire date.');
    setBusy(true);
    try {
      await setReleaseDate(employee.id, date);
      onClose(date <= today() ? `Terminated ${employee.name} as of ${formatDate(date)}.` : `${employee.name}'s last day is ${formatDate(date)}.`);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };
  return (
    <Dialog open onClose={() => onClose(null)}>
      <form
        onSubmit={(ev) => {
          ev.preventDefault();
          void save();
        }}
      >
        <h2 className="dialog-title">{`Terminate ${employee.name}`}</h2>
        <label className="field">
          <span>Last day worked</span>
          <input type="date" data-autofocus value={date} onChange={(ev) => setDate(ev.target.value)} />
        </label>
        <p className="hint">They move to Terminated after this day. Their details, files, and pay history stay, and you can rehire them later.</p>
        <DialogFooter error={error} busy={busy} label="Terminate" onCancel={() => onClose(null)} />
      </form>
    </Dialog>
  );
}
