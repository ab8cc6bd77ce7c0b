import { useState, type ReactNode } from 'react';
import { amountText, PAY_TYPES, payTypeOf, type PayItem, type PayKind } from './model';
import {
  changePayItemKind,
  displayNameFrom,
  EMPLOYEE_COLUMNS,
  employeeFormProblem,
  employeeFormValues,
  FILING_STATUSES,
  newPayItemRow,
  saveEmployee,
  SCHEDULE_LABELS,
  type Employee,
  type EmployeeColumn,
  type EmployeeFormValues,
  type PayItemRow,
} from './employees';
import { SCHEDULE_FREQUENCIES } from './schedule';
import { DialogFooter } from './DialogFooter';
import type { PayeeRow } from '../ledger';
import { PayeeRemovalDialog } from '../payees';
import { isEncryptedValue, LockedValueInput, MaskedInput, maskedNumber } from '../secure';
import { errorText } from '../shell';
import { Dialog, HelpDot } from '../ui';
import './payroll.css';

export interface EmployeeFormProps {
  employee: Employee | null;
  payItems: PayItem[];
  // message, the payee id, and whether the employee was deleted or merged.
  onClose: (message: string | null, id?: number, removed?: boolean) => void;
}

const MONEY_DETAILS = new Set<EmployeeColumn>(['dependents_amount', 'extra_withholding', 'deposit_amount']);

function startingForm(employee: Employee | null, items: PayItem[]): EmployeeFormValues {
  const details = {} as Record<EmployeeColumn, string>;
  for (const column of EMPLOYEE_COLUMNS) {
    const value = employee?.[column as keyof Employee];
    details[column] = MONEY_DETAILS.has(column) ? amountText(typeof value === 'number' ? value : null) : typeof value === 'string' ? value : '';
  }
  if (!details.deposit_type) details.deposit_type = 'checking';
  if (!details.deposit2_type) details.deposit2_type = 'savings';
  return {
    name: employee?.name ?? '',
    email: employee?.email ?? '',
    phone: employee?.phone ?? '',
    mobile: employee?.mobile ?? '',
    address: employee?.address ?? '',
    notes: employee?.notes ?? '',
    isActive: employee ? employee.is_active === 1 : true,
    details,
    payItems: employee
      ? items.map((i) => ({ id: i.id, kind: i.kind, name: i.name, rate: amountText(i.rate), taxable: i.taxable === 1 }))
      : [newPayItemRow('hourly')],
  };
}

const RATE_LABELS = { hour: 'Per hour', year: 'Per year', paycheck: 'Per paycheck' } as const;
const ADD_KINDS: { kind: PayKind; label: string }[] = [
  { kind: 'overtime', label: '+ Overtime' },
  { kind: 'bonus', label: '+ Bonus' },
  { kind: 'reimbursement', label: '+ Reimbursement' },
  { kind: 'other', label: '+ Other' },
];

// Adding or editing one employee: name and contact, employment, pay items,
// W-4 withholding, direct deposit and an emergency contact.
export function EmployeeForm({ employee, payItems, onClose }: EmployeeFormProps) {
  const [form, setForm] = useState(() => startingForm(employee, payItems));
  const [nameTyped, setNameTyped] = useState(employee !== null);
  const hasNumbers = Boolean(employee && (employee.ssn || employee.deposit_account));
  const [showNumbers, setShowNumbers] = useState(!hasNumbers);
  const [secondShown, setSecondShown] = useState(Boolean(employee?.deposit2_account));
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [removing, setRemoving] = useState(false);
  const d = form.details;

  const setDetail = (column: EmployeeColumn, value: string) =>
    setForm((f) => {
      const details = { ...f.details, [column]: value };
      const name = nameTyped ? f.name : displayNameFrom(details.first_name, details.last_name, details.suffix);
      return { ...f, details, name };
    });
  const setRow = (index: number, row: PayItemRow) => setForm((f) => ({ ...f, payItems: f.payItems.map((r, i) => (i === index ? row : r)) }));

  const text = (label: string, column: EmployeeColumn, extra: { placeholder?: string; maxLength?: number; autoFocus?: boolean } = {}) => (
    <label className="field">
      <span>{label}</span>
      <input
        data-autofocus={extra.autoFocus ? true : undefined}
        placeholder={extra.placeholder}
        maxLength={extra.maxLength}
        value={d[column]}
        onChange={(e) => setDetail(column, e.target.value)}
      />
    </label>
  );
  const date = (label: string, column: EmployeeColumn) => (
    <label className="field">
      <span>{label}</span>
      <input type="date" value={d[column]} onChange={(e) => setDetail(column, e.target.value)} />
    </label>
  );
  // A protected value locked on this computer is kept as it is; others show
  // masked while numbers are hidden.
  const number = (label: string, column: EmployeeColumn, placeholder?: string) =>
    isEncryptedValue(d[column]) ? (
      <label className="field">
        <span>{label}</span>
        <LockedValueInput value={d[column]} label={label} />
      </label>
    ) : (
      <label className="field">
        <span>{label}</span>
        {showNumbers ? (
          <MaskedInput shown placeholder={placeholder} value={d[column]} onChange={(e) => setDetail(column, e.target.value)} />
        ) : (
          <input readOnly value={maskedNumber(d[column])} onFocus={() => setShowNumbers(true)} />
        )}
      </label>
    );

  const save = async () => {
    const problem = employeeFormProblem(form);
    if (problem) {
      if (problem.showNumbers) setShowNumbers(true);
      setError(problem.message);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const id = await saveEmployee(employee?.id ?? null, employeeFormValues(form));
      onClose(`${employee ? 'Saved' : 'Added'} ${form.name.trim()}.`, id);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return (
    <Dialog open onClose={() => onClose(null)} className="dialog employee-form">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <h2 className="dialog-title">{employee ? `Edit ${employee.name}` : 'New employee'}</h2>
        <h3>Name and contact</h3>
        <div className="field-row">
          {text('First name', 'first_name', { autoFocus: true })}
          {text('Middle', 'middle_name')}
          {text('Last name', 'last_name')}
          {text('Suffix', 'suffix', { placeholder: 'Jr.' })}
        </div>
        <p className="hint">As on their Social Security card, for W-2s.</p>
        <label className="field">
          <span>Display name</span>
          <input
            placeholder="As it shows in your lists and on checks"
            value={form.name}
            onChange={(e) => {
              setNameTyped(true);
              setForm((f) => ({ ...f, name: e.target.value }));
            }}
          />
        </label>
        <div className="field-row">
          {contact('Email', form.email, (email) => setForm((f) => ({ ...f, email })))}
          {contact('Mobile', form.mobile, (mobile) => setForm((f) => ({ ...f, mobile })))}
          {contact('Other phone', form.phone, (phone) => setForm((f) => ({ ...f, phone })))}
        </div>
        <label className="field">
          <span>Home address</span>
          <textarea rows={3} value={form.address} onChange={(e) => setForm((f) => ({ ...f, address: e.target.value }))} />
        </label>

        <h3>Employment</h3>
        <div className="field-row">
          {text('Job title', 'job_title')}
          {text('Employee ID', 'employee_number', { placeholder: 'Optional' })}
        </div>
        <div className="field-row">
          {date('Hire date', 'hire_date')}
          {date("Last day (if they've left)", 'release_date')}
          {text('Work state', 'work_state', { placeholder: 'ST', maxLength: 2 })}
        </div>

        <h3>
          Pay <HelpDot guide="employees" section="pay-types">About pay types</HelpDot>
        </h3>
        <PayItemsTable rows={form.payItems} onRow={setRow} onRows={(payItems) => setForm((f) => ({ ...f, payItems }))} />
        <label className="field">
          <span>Pay schedule</span>
          <select value={d.pay_schedule} onChange={(e) => setDetail('pay_schedule', e.target.value)}>
            <option value="">Same as the company</option>
            {SCHEDULE_FREQUENCIES.map((f) => (
              <option key={f} value={f}>
                {SCHEDULE_LABELS[f]}
              </option>
            ))}
          </select>
        </label>

        <h3>Tax withholding (from their W-4)</h3>
        {hasNumbers && (
          <button type="button" className="link-button" onClick={() => setShowNumbers((s) => !s)}>
            {showNumbers ? 'Hide numbers' : 'Show numbers'}
          </button>
        )}
        <div className="field-row">
          {number('Social Security number', 'ssn', '123-45-6789')}
          {date('Birth date', 'birth_date')}
        </div>
        <div className="field-row">
          <label className="field">
            <span>Filing status (step 1c)</span>
            <select value={d.filing_status} onChange={(e) => setDetail('filing_status', e.target.value)}>
              <option value="">Not set</option>
              {FILING_STATUSES.map((s) => (
                <option key={s.id} value={s.id}>
                  {s.label}
                </option>
              ))}
            </select>
          </label>
          {text('Dependents amount (step 3)', 'dependents_amount', { placeholder: '0.00' })}
          {text('Extra withholding a paycheck (step 4c)', 'extra_withholding', { placeholder: '0.00' })}
        </div>

        <h3>
          Direct deposit <HelpDot guide="employees" section="direct-deposit">About split deposits</HelpDot>
        </h3>
        {secondShown && <p className="hint">First account</p>}
        <DepositAccount prefix="deposit" number={number} type={d.deposit_type} onType={(v) => setDetail('deposit_type', v)} />
        {secondShown ? (
          <>
            {text('Amount to the first account each paycheck', 'deposit_amount', { placeholder: 'e.g. 200.00' })}
            <p className="hint">
              Second account gets the rest{' '}
              <button
                type="button"
                className="link-button"
                onClick={() => {
                  setSecondShown(false);
                  setForm((f) => ({ ...f, details: { ...f.details, deposit2_routing: '', deposit2_account: '', deposit_amount: '' } }));
                }}
              >
                Remove
              </button>
            </p>
            <DepositAccount prefix="deposit2" number={number} type={d.deposit2_type} onType={(v) => setDetail('deposit2_type', v)} />
          </>
        ) : (
          d.deposit_account.trim() !== '' && (
            <button type="button" className="link-button" onClick={() => setSecondShown(true)}>
              + Split into a second account
            </button>
          )
        )}
        <p className="hint">Leave blank for paper checks. Copy them from their signed direct deposit form.</p>

        <h3>Emergency contact</h3>
        <div className="field-row">
          {text('Name', 'emergency_name')}
          {text('Phone', 'emergency_phone')}
        </div>
        <label className="field">
          <span>Notes</span>
          <textarea rows={2} placeholder="Private" value={form.notes} onChange={(e) => setForm((f) => ({ ...f, notes: e.target.value }))} />
        </label>
        {employee && (
          <label className="check">
            <input type="checkbox" checked={form.isActive} onChange={(e) => setForm((f) => ({ ...f, isActive: e.target.checked }))} />
            Active
          </label>
        )}
        <DialogFooter
          error={error}
          busy={busy}
          label={employee ? 'Save' : 'Add employee'}
          onCancel={() => onClose(null)}
          leading={
            employee && (
              <button type="button" className="secondary" onClick={() => setRemoving(true)}>
                Delete or merge…
              </button>
            )
          }
        />
      </form>
      {removing && employee && (
        <PayeeRemovalDialog
          payee={employee as unknown as PayeeRow}
          role="employee"
          onClose={(message, removed) => {
            setRemoving(false);
            if (message) onClose(message, undefined, removed);
          }}
        />
      )}
    </Dialog>
  );
}

function contact(label: string, value: string, onChange: (value: string) => void) {
  return (
    <label className="field">
      <span>{label}</span>
      <input value={value} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

function DepositAccount({
  prefix,
  number,
  type,
  onType,
}: {
  prefix: 'deposit' | 'deposit2';
  number: (label: string, column: EmployeeColumn, placeholder?: string) => ReactNode;
  type: string;
  onType: (value: string) => void;
}) {
  const label = (text: string) => (prefix === 'deposit' ? text : `Second account ${text.toLowerCase()}`);
  return (
    <div className="field-row">
      {number(label('Routing number'), `${prefix}_routing`, '9 digits')}
      {number(label('Account number'), `${prefix}_account`)}
      <label className="field narrow">
        <span>{label('Type')}</span>
        <select value={type} onChange={(e) => onType(e.target.value)}>
          <option value="checking">Checking</option>
          <option value="savings">Savings</option>
        </select>
      </label>
    </div>
  );
}

// The ways the employee is paid; the first row is their main pay.
function PayItemsTable({ rows, onRow, onRows }: { rows: PayItemRow[]; onRow: (index: number, row: PayItemRow) => void; onRows: (rows: PayItemRow[]) => void }) {
  return (
    <>
      <table className="data-table compact pay-items">
        <thead>
          <tr>
            <th>Type</th>
            <th>Name on pay stubs</th>
            <th>Rate</th>
            <th>Taxed</th>
            <th />
          </tr>
        </thead>
        <tbody>
          {rows.map((row, index) => {
            const basis = payTypeOf(row.kind).per;
            return (
              <tr key={index}>
                <td>
                  <select aria-label="Type" value={row.kind} onChange={(e) => onRow(index, changePayItemKind(row, e.target.value as PayKind))}>
                    {PAY_TYPES.map((t) => (
                      <option key={t.kind} value={t.kind}>
                        {t.label}
                      </option>
                    ))}
                  </select>
                </td>
                <td>
                  <input aria-label="Name on pay stubs" value={row.name} onChange={(e) => onRow(index, { ...row, name: e.target.value })} />
                </td>
                <td>
                  <input
                    aria-label={RATE_LABELS[basis]}
                    placeholder={basis === 'paycheck' ? 'Varies' : `per ${basis}`}
                    value={row.rate}
                    onChange={(e) => onRow(index, { ...row, rate: e.target.value })}
                  />
                </td>
                <td>
                  <input
                    type="checkbox"
                    title="Taxed as wages (reimbursements usually aren't)"
                    aria-label="Taxed as wages (reimbursements usually aren't)"
                    checked={row.taxable}
                    onChange={(e) => onRow(index, { ...row, taxable: e.target.checked })}
                  />
                </td>
                <td>
                  {rows.length > 1 && (
                    <button
                      type="button"
                      className="remove-line"
                      title={index === 0 ? 'Remove (the next one becomes their main pay)' : 'Remove'}
                      aria-label={index === 0 ? 'Remove (the next one becomes their main pay)' : 'Remove'}
                      onClick={() => onRows(rows.filter((_, i) => i !== index))}
                    >
                      ×
                    </button>
                  )}
                </td>
              </tr>
            );
          })}
        </tbody>
      </table>
      <p>
        {ADD_KINDS.map((k) => (
          <button key={k.kind} type="button" className="link-button" onClick={() => onRows([...rows, newPayItemRow(k.kind)])}>
            {k.label}
          </button>
        ))}
      </p>
      <p className="hint">
        The first is their main pay. Hourly and overtime are per hour, salary per year. An amount for the rest goes on every paycheck; leave it blank to
        fill in when paid, like a bonus. Rename any, e.g. “Fuel reimbursement”.
      </p>
    </>
  );
}
