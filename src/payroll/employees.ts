// Employees: payees marked as employees, with a row of payroll details and
// their pay items. The SSN and deposit account numbers are protected values
// (stored sealed once the company protects them, always shown masked).
import { getDatabase, newRowId, saveTogether, type Write } from '../db';
import { parseMoney } from '../format';
import { bankAccountProblem, decryptFields, encryptSensitive, isEncryptedValue } from '../secure';
import { errorText } from '../shell';
import { normalizePayeeName, savedOrNamedPayee } from '../ledger';
import { describeRate, payItemDefaultNames, payTypeOf, type Frequency, type PayItem, type PayKind } from './model';
import { EMPLOYEES_SQL, PAY_ITEMS_SQL } from './queries';

export type EmployeeStatus = 'active' | 'inactive' | 'terminated';

export const EMPLOYEE_STATUSES: readonly { id: EmployeeStatus; label: string }[] = [
  { id: 'active', label: 'Active' },
  { id: 'inactive', label: 'Inactive' },
  { id: 'terminated', label: 'Terminated' },
];

export const SCHEDULE_LABELS: Readonly<Record<Frequency, string>> = {
  weekly: 'Weekly',
  biweekly: 'Every other week',
  semimonthly: 'Twice a month',
  monthly: 'Monthly',
};

export const FILING_STATUSES: readonly { id: 'single' | 'married' | 'head'; label: string }[] = [
  { id: 'single', label: 'Single or married filing separately' },
  { id: 'married', label: 'Married filing jointly' },
  { id: 'head', label: 'Head of household' },
];

// The payroll columns in the order the form writes them.
export const EMPLOYEE_COLUMNS = [
  'first_name',
  'middle_name',
  'last_name',
  'suffix',
  'employee_number',
  'job_title',
  'ssn',
  'birth_date',
  'hire_date',
  'release_date',
  'pay_schedule',
  'filing_status',
  'dependents_amount',
  'extra_withholding',
  'work_state',
  'deposit_routing',
  'deposit_account',
  'deposit_type',
  'deposit_amount',
  'deposit2_routing',
  'deposit2_account',
  'deposit2_type',
  'emergency_name',
  'emergency_phone',
] as const;

export type EmployeeColumn = (typeof EMPLOYEE_COLUMNS)[number];

// Columns that hold protected values (the payee's own are read with them).
export const PROTECTED_EMPLOYEE_FIELDS = ['tax_id', 'bank_account', 'ssn', 'deposit_account', 'deposit2_account'] as const;

const MONEY_COLUMNS = ['dependents_amount', 'extra_withholding', 'deposit_amount'] as const;

type DetailTexts = { [C in Exclude<EmployeeColumn, (typeof MONEY_COLUMNS)[number]>]: string | null };

// The payee's own contact columns an employee's form edits.
export interface PayeeContact {
  name: string;
  email: string | null;
  phone: string | null;
  mobile: string | null;
  address: string | null;
  notes: string | null;
}

// One employee as the lists and pages read it: the payee's columns, the
// payroll details and the main pay (from the first pay item).
export interface Employee extends DetailTexts, PayeeContact {
  id: number;
  is_active: number;
  is_employee: number;
  tax_id: string | null;
  bank_account: string | null;
  payee_id: number | null;
  dependents_amount: number | null;
  extra_withholding: number | null;
  deposit_amount: number | null;
  pay_type: PayKind | null;
  pay_rate: number | null;
  transaction_count: number;
  last_paid: string | null;
}

export function employeeStatus(employee: Pick<Employee, 'release_date' | 'is_active'>, today: string): EmployeeStatus {
  if (employee.release_date && employee.release_date <= today) return 'terminated';
  return employee.is_active === 1 ? 'active' : 'inactive';
}

// Whether an employee can be paid in a payroll dated on the day: active and
// not released before it (the last day worked is still paid).
export function isPayableOn(employee: Pick<Employee, 'release_date' | 'is_active'>, date: string): boolean {
  return employee.is_active === 1 && (!employee.release_date || employee.release_date >= date);
}

// Every employee by name, protected numbers opened where this computer can.
export async function loadEmployees(): Promise<Employee[]> {
  const db = await getDatabase();
  const rows = await db.select<Employee>(EMPLOYEES_SQL);
  return decryptFields(rows, PROTECTED_EMPLOYEE_FIELDS);
}

export async function loadPayItems(payeeId: number): Promise<PayItem[]> {
  const db = await getDatabase();
  return db.select<PayItem>(PAY_ITEMS_SQL, [payeeId]);
}

export async function setReleaseDate(payeeId: number, date: string | null): Promise<void> {
  await saveTogether([
    { sql: 'INSERT INTO employees (payee_id) VALUES ($1) ON CONFLICT (payee_id) DO NOTHING', params: [payeeId] },
    { sql: 'UPDATE employees SET release_date = $1 WHERE payee_id = $2', params: [date, payeeId] },
  ]);
}

const isBlank = (value: unknown) => value === null || value === undefined || String(value).trim() === '';

export function missingPayrollDetails(employee: Partial<Employee>): string[] {
  const missing: string[] = [];
  if (isBlank(employee.ssn)) missing.push('SSN');
  if (isBlank(employee.address)) missing.push('address');
  if (isBlank(employee.filing_status)) missing.push('filing status');
  if (isBlank(employee.pay_schedule)) missing.push('pay schedule');
  if (isBlank(employee.hire_date)) missing.push('hire date');
  return missing;
}

export function mainPayText(employee: Pick<Employee, 'pay_type' | 'pay_rate'>): string {
  if (!employee.pay_type || employee.pay_rate === null || employee.pay_rate === undefined) return '';
  return describeRate({ kind: employee.pay_type, rate: employee.pay_rate });
}

// An employee matches when every word of the search occurs somewhere in
// their name, job title, email, phones and employee number.
export function matchesEmployeeSearch(employee: Partial<Employee>, search: string): boolean {
  const words = search.toLowerCase().split(/\s+/).filter(Boolean);
  const text = [employee.name, employee.job_title, employee.email, employee.phone, employee.mobile, employee.employee_number]
    .map((v) => (v ?? '').toString())
    .join(' ')
    .toLowerCase();
  return words.every((w) => text.includes(w));
}

export interface PayItemValues {
  id: number | null;
  kind: PayKind;
  name: string;
  rate: number | null;
  taxable: boolean;
}

// What saveEmployee writes: payee fields as texts, payroll columns cleaned,
// pay items in order.
export interface EmployeeValues extends PayeeContact {
  isActive: boolean;
  columns: Record<EmployeeColumn, string | number | null>;
  payItems: PayItemValues[];
}

function textOrNull(value: string | number | null | undefined): string | number | null {
  if (value === null || value === undefined) return null;
  if (typeof value === 'number') return value;
  const trimmed = value.trim();
  return trimmed === '' ? null : trimmed;
}

// Saves the employee, their payroll details and pay items in one batch and
// answers the payee id. A new employee named exactly like an existing payee
// makes that payee an employee too.
export async function saveEmployee(id: number | null, values: EmployeeValues): Promise<number> {
  const name = values.name.trim();
  if (name === '') throw 'Employee name is required.';
  const { id: payeeId, writes } = await savedOrNamedPayee(id, name);
  writes.push({
    sql: 'UPDATE payees SET name = $1, email = $2, phone = $3, mobile = $4, address = $5, notes = $6, is_active = $7, is_employee = 1 WHERE id = $8',
    params: [
      name,
      textOrNull(values.email),
      textOrNull(values.phone),
      textOrNull(values.mobile),
      textOrNull(values.address),
      textOrNull(values.notes),
      values.isActive ? 1 : 0,
      payeeId,
    ],
  });

  const columnValues = EMPLOYEE_COLUMNS.map((c) => textOrNull(values.columns[c]));
  const sensitive = ['ssn', 'deposit_account', 'deposit2_account'].map((c) => EMPLOYEE_COLUMNS.indexOf(c as EmployeeColumn));
  const sealed = await encryptSensitive(sensitive.map((i) => columnValues[i] as string | null));
  sensitive.forEach((index, j) => {
    columnValues[index] = sealed[j];
  });
  const placeholders = EMPLOYEE_COLUMNS.map((_, i) => `$${i + 2}`).join(', ');
  writes.push({
    sql: `INSERT INTO employees (payee_id, ${EMPLOYEE_COLUMNS.join(', ')}) VALUES ($1, ${placeholders})
      ON CONFLICT (payee_id) DO UPDATE SET ${EMPLOYEE_COLUMNS.map((c) => `${c} = excluded.${c}`).join(', ')}`,
    params: [payeeId, ...columnValues],
  });

  writes.push(...(await payItemWrites(payeeId, values.payItems)));
  try {
    await saveTogether(writes);
  } catch (e) {
    if (errorText(e).includes('UNIQUE')) throw `There's already a payee named "${name}".`;
    throw e;
  }
  return payeeId;
}

async function payItemWrites(payeeId: number, items: PayItemValues[]): Promise<Write[]> {
  const stored = new Set((await loadPayItems(payeeId)).map((i) => i.id));
  const kept = new Set(items.map((i) => i.id).filter((i): i is number => i !== null));
  const writes: Write[] = [...stored]
    .filter((storedId) => !kept.has(storedId))
    .map((storedId) => ({ sql: 'DELETE FROM employee_pay_items WHERE id = $1', params: [storedId] }));
  for (const [position, item] of items.entries()) {
    const name = item.name.trim() || payItemDefaultNames[item.kind];
    const taxable = item.taxable ? 1 : 0;
    if (item.id !== null && stored.has(item.id)) {
      writes.push({
        sql: 'UPDATE employee_pay_items SET kind = $1, name = $2, rate = $3, taxable = $4, position = $5 WHERE id = $6',
        params: [item.kind, name, item.rate, taxable, position, item.id],
      });
    } else {
      writes.push({
        sql: 'INSERT INTO employee_pay_items (kind, name, rate, taxable, position, payee_id, id) VALUES ($1, $2, $3, $4, $5, $6, $7)',
        params: [item.kind, name, item.rate, taxable, position, payeeId, await newRowId('employee_pay_items')],
      });
    }
  }
  return writes;
}

// ---- The employee form's rules, kept apart from its screen ----

export interface PayItemRow {
  id: number | null;
  kind: PayKind;
  name: string;
  rate: string;
  taxable: boolean;
}

export function newPayItemRow(kind: PayKind): PayItemRow {
  return { id: null, kind, name: payItemDefaultNames[kind], rate: '', taxable: payTypeOf(kind).taxedByDefault };
}

// A new kind brings its taxed default, and its name when the row still had
// the old kind's name (or none).
export function changePayItemKind(row: PayItemRow, kind: PayKind): PayItemRow {
  const renamed = row.name.trim() === '' || row.name === payItemDefaultNames[row.kind];
  return { ...row, kind, taxable: payTypeOf(kind).taxedByDefault, name: renamed ? payItemDefaultNames[kind] : row.name };
}

// The display name a new employee gets from their legal name until the user
// types one.
export function displayNameFrom(first: string, last: string, suffix: string): string {
  return [first, last, suffix]
    .map((s) => s.trim())
    .filter(Boolean)
    .join(' ');
}

export interface EmployeeFormValues {
  name: string;
  email: string;
  phone: string;
  mobile: string;
  address: string;
  notes: string;
  isActive: boolean;
  // Texts as typed, by column; the SSN and account numbers may still be
  // protected values when they are locked on this computer.
  details: Record<EmployeeColumn, string>;
  payItems: PayItemRow[];
}

export interface FormProblem {
  message: string;
  // The problem is in a number field, so the numbers are to be shown.
  showNumbers: boolean;
}

const readsAsMoney = (text: string) => text.trim() === '' || parseMoney(text) !== null;

// The first problem of the form, in the order the form checks them, or null.
export function employeeFormProblem(form: EmployeeFormValues): FormProblem | null {
  const d = form.details;
  const problem = (message: string, showNumbers = false) => ({ message, showNumbers });
  if (form.name.trim() === '') return problem('Employee name is required.');
  const moneyTexts = [d.dependents_amount, d.extra_withholding, d.deposit_amount, ...form.payItems.map((r) => r.rate)];
  if (!moneyTexts.every(readsAsMoney)) return problem('Enter amounts like 22.50 or 52000.');
  if (d.ssn.trim() !== '' && !isEncryptedValue(d.ssn) && d.ssn.replace(/\D/g, '').length !== 9) {
    return problem('An SSN is 9 digits.', true);
  }
  const first = isEncryptedValue(d.deposit_account) ? null : bankAccountProblem(d.deposit_routing, d.deposit_account);
  if (first) return problem(first, true);
  if (d.deposit2_account.trim() !== '' && !isEncryptedValue(d.deposit2_account)) {
    const second = bankAccountProblem(d.deposit2_routing, d.deposit2_account);
    if (second) return problem(second, true);
  }
  if (d.deposit2_account.trim() !== '' && d.deposit_account.trim() === '') {
    return problem('Enter the first account before the second.');
  }
  if (d.deposit2_account.trim() !== '' && !parseMoney(d.deposit_amount)) {
    return problem('Enter how much goes to the first account each paycheck; the second gets the rest.');
  }
  return null;
}

function ssnToSave(text: string): string | null {
  if (isEncryptedValue(text)) return text;
  const digits = text.replace(/\D/g, '');
  return digits === '' ? null : `${digits.slice(0, 3)}-${digits.slice(3, 5)}-${digits.slice(5)}`;
}

function accountToSave(text: string): string | null {
  if (isEncryptedValue(text)) return text;
  const clean = text.replace(/[\s-]/g, '');
  return clean === '' ? null : clean;
}

function digitsToSave(text: string): string | null {
  const digits = text.replace(/\D/g, '');
  return digits === '' ? null : digits;
}

function centsToSave(text: string): number | null {
  return text.trim() === '' ? null : parseMoney(text);
}

// A pay item row is kept when it says anything: a rate, a kind other than
// hourly, a stored id, or other rows beside it (so an untouched new employee
// has no pay item).
function keepsRow(row: PayItemRow, rows: PayItemRow[]): boolean {
  return row.rate.trim() !== '' || row.kind !== 'hourly' || row.id !== null || rows.length > 1;
}

// The values saveEmployee writes for a form that passed its checks.
export function employeeFormValues(form: EmployeeFormValues): EmployeeValues {
  const d = form.details;
  const columns = {} as Record<EmployeeColumn, string | number | null>;
  for (const c of EMPLOYEE_COLUMNS) columns[c] = d[c].trim() === '' ? null : d[c].trim();
  const hasFirst = d.deposit_account.trim() !== '';
  const hasSecond = d.deposit2_account.trim() !== '';
  columns.ssn = ssnToSave(d.ssn);
  columns.deposit_routing = digitsToSave(d.deposit_routing);
  columns.deposit_account = accountToSave(d.deposit_account);
  columns.deposit_type = hasFirst ? columns.deposit_type : null;
  columns.work_state = d.work_state.trim().toUpperCase() || null;
  for (const c of MONEY_COLUMNS) columns[c] = centsToSave(d[c]);
  if (hasSecond) {
    columns.deposit2_routing = digitsToSave(d.deposit2_routing);
    columns.deposit2_account = accountToSave(d.deposit2_account);
  } else {
    columns.deposit_amount = null;
    columns.deposit2_routing = null;
    columns.deposit2_account = null;
    columns.deposit2_type = null;
  }
  return {
    name: form.name,
    email: form.email,
    phone: form.phone,
    mobile: form.mobile,
    address: form.address,
    notes: form.notes,
    isActive: form.isActive,
    columns,
    payItems: form.payItems
      .filter((row) => keepsRow(row, form.payItems))
      .map((row) => ({ id: row.id, kind: row.kind, name: row.name, rate: centsToSave(row.rate), taxable: row.taxable })),
  };
}

// Makes each name an employee: the payee of that name (any case) is marked as
// one, or a new payee is added; each gets its row of payroll details. One
// batch, so either every name becomes an employee or none does.
export async function addEmployeesByName(names: string[]): Promise<{ added: number; updated: number }> {
  const db = await getDatabase();
  const writes: Write[] = [];
  let added = 0;
  let updated = 0;
  for (const name of names.map(normalizePayeeName).filter((n) => n !== '')) {
    const found = await db.select<{ id: number }>('SELECT id FROM payees WHERE name = $1 COLLATE NOCASE', [name]);
    let id: number;
    if (found.length > 0) {
      id = found[0].id;
      writes.push({ sql: 'UPDATE payees SET is_employee = 1 WHERE id = $1', params: [id] });
      updated++;
    } else {
      id = await newRowId('payees');
      writes.push({ sql: 'INSERT INTO payees (id, name, is_employee) VALUES ($1, $2, 1)', params: [id, name] });
      added++;
    }
    writes.push({ sql: 'INSERT INTO employees (payee_id) VALUES ($1) ON CONFLICT (payee_id) DO NOTHING', params: [id] });
  }
  await saveTogether(writes);
  return { added, updated };
}

export interface EmployeePayment {
  id: number;
  date: string;
  kind: string;
  reference: string | null;
  memo: string | null;
  amount: number;
}

// The employee's transactions, newest first, each with what left the bank
// or card (a paycheck's net pay), else the sum of its debits.
export async function employeePayments(payeeId: number): Promise<EmployeePayment[]> {
  const db = await getDatabase();
  return db.select<EmployeePayment>(
    `SELECT t.id, t.date, t.kind, t.reference, t.memo,
        COALESCE(-SUM(CASE WHEN a.subtype IN ('bank', 'credit_card') THEN s.amount END), SUM(CASE WHEN s.amount > 0 THEN s.amount END), 0) AS amount
       FROM transactions t JOIN splits s ON s.transaction_id = t.id JOIN accounts a ON a.id = s.account_id
      WHERE t.payee_id = $1 GROUP BY t.id ORDER BY t.date DESC, t.id DESC`,
    [payeeId],
  );
}
