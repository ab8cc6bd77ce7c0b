// Payees: one table for customers, vendors, employees and everyone else,
// told apart by role flags. Loading them with their use, adding one by name,
// saving customer and vendor details, removing a payee or one of its roles,
// the lists with open balances, and the writing side of contact imports.
import { getDatabase, newRowId, newRowIds, saveTogether, type SqlValue, type Write, selectRows as select, executeSql as run } from '../db';
import { decryptFields, encryptSensitive } from '../secure';
import { errorText, invoke } from '../shell';
import { isPayKind, payItemDefaultNames } from './payKinds';
import { EMPLOYEE_COLUMNS_SQL, TRANSACTION_TOTAL_SQL } from './transactions';

export type PayeeRole = 'customer' | 'vendor' | 'employee';

export const ROLE_COLUMNS: Readonly<Record<PayeeRole, string>> = {
  customer: 'is_customer',
  vendor: 'is_vendor',
  employee: 'is_employee',
};

export interface PayeeRow {
  id: number;
  name: string;
  is_active: number;
  created_at?: string;
  default_account_id: number | null;
  is_customer: number;
  is_vendor: number;
  is_employee: number;
  email: string | null;
  phone: string | null;
  mobile: string | null;
  fax: string | null;
  other_phone: string | null;
  website: string | null;
  address: string | null;
  ship_address: string | null;
  terms_days: number | null;
  notes: string | null;
  tax_exempt: number;
  tax_rate_id: number | null;
  track_1099: number;
  tax_id: string | null;
  company_name: string | null;
  contact_name: string | null;
  cc_email: string | null;
  check_name: string | null;
  account_number: string | null;
  credit_limit: number | null;
  bank_routing: string | null;
  bank_account: string | null;
  bank_type: string | null;
  custom_fields: string | null;
  transaction_count?: number;
  last_used?: string | null;
  [key: string]: unknown;
}

export interface PartyRow extends PayeeRow {
  open_balance: number;
  overdue: number;
  invoice_count: number;
}

export function loadPayees(): Promise<PayeeRow[]> {
  return select<PayeeRow>(
    `SELECT p.*, COUNT(t.id) AS transaction_count, MAX(t.date) AS last_used
       FROM payees p LEFT JOIN transactions t ON t.payee_id = p.id
      GROUP BY p.id ORDER BY p.name COLLATE NOCASE`,
  );
}

// The customers (or vendors) with what they owe, read with one grouped
// query over the open documents rather than one per payee.
async function loadParties(role: 'customer' | 'vendor', today: string): Promise<PartyRow[]> {
  const [documentKind, creditKinds] = role === 'customer' ? ['invoice', "'credit_memo', 'payment'"] : ['bill', "'vendor_credit'"];
  const rows = await select<PartyRow>(
    `WITH docs AS (
       SELECT t.payee_id, t.kind, t.due_date, ${TRANSACTION_TOTAL_SQL}
              - COALESCE((SELECT SUM(a.amount) FROM payment_applications a WHERE a.invoice_id = t.id), 0)
              - COALESCE((SELECT SUM(a.amount) FROM payment_applications a WHERE a.payment_id = t.id), 0) AS open
         FROM transactions t
        WHERE t.payee_id IS NOT NULL AND t.kind IN ('${documentKind}', ${creditKinds})),
     sums AS (
       SELECT payee_id,
              SUM(CASE WHEN kind = '${documentKind}' THEN open ELSE -open END) AS open_balance,
              SUM(CASE WHEN kind = '${documentKind}' AND due_date IS NOT NULL AND due_date < $1 THEN open ELSE 0 END) AS overdue,
              SUM(CASE WHEN kind = '${documentKind}' THEN 1 ELSE 0 END) AS invoice_count
         FROM docs GROUP BY payee_id)
     SELECT p.*, COALESCE(sums.open_balance, 0) AS open_balance, COALESCE(sums.overdue, 0) AS overdue,
            COALESCE(sums.invoice_count, 0) AS invoice_count
       FROM payees p LEFT JOIN sums ON sums.payee_id = p.id
      WHERE p.${ROLE_COLUMNS[role]} = 1
      ORDER BY p.name COLLATE NOCASE`,
    [today],
  );
  return decryptFields(rows, ['tax_id', 'bank_account']);
}

export const loadCustomers = (today: string) => loadParties('customer', today);
export const loadVendors = (today: string) => loadParties('vendor', today);

export interface PayeeTransaction {
  id: number;
  kind: string;
  date: string;
  reference: string | null;
  due_date: string | null;
  memo: string | null;
  total: number;
  paid: number | null;
}

export function payeeTransactions(payeeId: number): Promise<PayeeTransaction[]> {
  return select<PayeeTransaction>(
    `SELECT t.id, t.kind, t.date, t.reference, t.due_date, t.memo, ${TRANSACTION_TOTAL_SQL} AS total,
            CASE
              WHEN t.kind IN ('invoice', 'bill')
                THEN COALESCE((SELECT SUM(a.amount) FROM payment_applications a WHERE a.invoice_id = t.id), 0)
              WHEN t.kind IN ('credit_memo', 'vendor_credit', 'payment')
                THEN COALESCE((SELECT SUM(a.amount) FROM payment_applications a WHERE a.invoice_id = t.id), 0)
                   + COALESCE((SELECT SUM(a.amount) FROM payment_applications a WHERE a.payment_id = t.id), 0)
            END AS paid
       FROM transactions t WHERE t.payee_id = $1 ORDER BY t.date DESC, t.id DESC`,
    [payeeId],
  );
}

export interface PayeeUsage {
  transactions: number;
  rules: number;
  time: number;
}

export async function payeeUsage(id: number): Promise<PayeeUsage> {
  const rows = await select<PayeeUsage>(
    `SELECT (SELECT COUNT(*) FROM transactions WHERE payee_id = $1) AS transactions,
            (SELECT COUNT(*) FROM bank_rules WHERE payee_id = $1) AS rules,
            (SELECT COUNT(*) FROM time_entries WHERE person_id = $1 OR customer_id = $1) AS time`,
    [id],
  );
  return rows[0] ?? { transactions: 0, rules: 0, time: 0 };
}

export async function lastInvoiceDelivery(payeeId: number): Promise<string | null> {
  const rows = await select<{ delivery: string }>(
    `SELECT delivery FROM transactions WHERE payee_id = $1 AND kind = 'invoice' AND delivery IS NOT NULL
      ORDER BY date DESC, id DESC LIMIT 1`,
    [payeeId],
  );
  return rows[0]?.delivery ?? null;
}

// Every payee with its contact details and its tax id opened: what an
// imported list of customers or vendors is matched against.
export async function loadPayeeDetails(): Promise<PayeeRow[]> {
  const rows = await select<PayeeRow>('SELECT * FROM payees ORDER BY name COLLATE NOCASE');
  return decryptFields(rows, ['tax_id']);
}

export async function loadPayeesWithEmployees(): Promise<PayeeRow[]> {
  const rows = await select<PayeeRow>(
    `SELECT p.*, ${EMPLOYEE_COLUMNS_SQL} FROM payees p LEFT JOIN employees e ON e.payee_id = p.id ORDER BY p.name COLLATE NOCASE`,
  );
  return decryptFields(rows, ['tax_id', 'ssn']);
}

export function readCustomFields(payee: Pick<PayeeRow, 'custom_fields'>): Record<string, string> {
  try {
    const parsed: unknown = JSON.parse(payee.custom_fields ?? '');
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Record<string, string>) : {};
  } catch {
    return {};
  }
}

export const normalizePayeeName = (name: string) => name.replace(/\s+/g, ' ').trim();

export function findPayeeByName<T extends { name: string }>(payees: readonly T[], text: string): T | undefined {
  const wanted = text.trim().toLowerCase();
  return wanted === '' ? undefined : payees.find((p) => p.name.toLowerCase() === wanted);
}

const ROLE_NAMES: [keyof PayeeRow, string][] = [
  ['is_customer', 'Customer'],
  ['is_vendor', 'Vendor'],
  ['is_employee', 'Employee'],
];

// "Customer", "Customer & vendor", or "Other" for a payee with no role.
export function roleLabel(payee: Pick<PayeeRow, 'is_customer' | 'is_vendor' | 'is_employee'>): string {
  const roles = ROLE_NAMES.filter(([column]) => Boolean(payee[column as 'is_customer'])).map(([, label]) => label);
  if (roles.length === 0) return 'Other';
  return [roles[0], ...roles.slice(1).map((r) => r.toLowerCase())].join(' & ');
}

// "Acme", " acme " and "Acme 2" read as one name when telling payees apart.
const nameKey = (name: string) => name.trim().toLowerCase().replace(/\s+\d+$/, '');

// The type label of each payee that needs one to be told apart: one with two
// or more roles, or one whose name clashes with another's.
export function duplicateNameLabels(payees: readonly Pick<PayeeRow, 'id' | 'name' | 'is_customer' | 'is_vendor' | 'is_employee'>[]): Map<number, string> {
  const counts = new Map<string, number>();
  for (const payee of payees) counts.set(nameKey(payee.name), (counts.get(nameKey(payee.name)) ?? 0) + 1);
  const labels = new Map<number, string>();
  for (const payee of payees) {
    const roles = ROLE_NAMES.filter(([column]) => Boolean(payee[column as 'is_customer'])).length;
    if (roles >= 2 || (counts.get(nameKey(payee.name)) ?? 0) > 1) labels.set(payee.id, roleLabel(payee));
  }
  return labels;
}

function requiredName(name: string, message = 'Payee name is required.'): string {
  const clean = normalizePayeeName(name);
  if (clean === '') throw new Error(message);
  return clean;
}

export async function addPayee(name: string): Promise<PayeeRow> {
  const clean = requiredName(name);
  const id = await newRowId('payees');
  const db = await getDatabase();
  await db.execute('INSERT INTO payees (name, id) VALUES ($1, $2) ON CONFLICT (name) DO NOTHING', [clean, id]);
  const rows = await db.select<PayeeRow>('SELECT * FROM payees WHERE name = $1', [clean]);
  if (!rows[0]) throw new Error(`Couldn't add the payee ${clean}.`);
  return rows[0];
}

export async function payeeByNameWrites(name: string): Promise<{ id: number; writes: Write[] }> {
  const clean = requiredName(name);
  const existing = await select<{ id: number }>('SELECT id FROM payees WHERE name = $1', [clean]);
  if (existing[0]) return { id: existing[0].id, writes: [] };
  const id = await newRowId('payees');
  return { id, writes: [{ sql: 'INSERT INTO payees (name, id) VALUES ($1, $2)', params: [clean, id] }] };
}

// The payee being edited, or for a new record the payee of that name (with
// the insert that adds it when there is none).
export async function savedOrNamedPayee(id: number | null, name: string): Promise<{ id: number; writes: Write[] }> {
  return id === null ? payeeByNameWrites(name) : { id, writes: [] };
}

// The payee a save names by the name typed: the one of that name, else a new
// one whose insert goes in front of the save in the same write. An expense
// makes it a vendor while it has no transactions yet. None for a blank name.
export async function namedPayeeForSave(name: string, kind: string | undefined, known: readonly PayeeRow[] = []): Promise<{ id: number; writes: Write[] } | null> {
  if (name.trim() === '') return null;
  const found = findPayeeByName(known, name);
  const payee = found ? { id: found.id, writes: [] as Write[] } : await payeeByNameWrites(name);
  return kind === 'expense' ? { id: payee.id, writes: [...payee.writes, markAsVendorWrite(payee.id)] } : payee;
}

// Makes a payee without a role a vendor: always when forced (a bill names
// it), else only while it has no transactions yet (its first expense). A
// write for the `before` list of the save that names the payee, since it
// looks at the payee's transactions before that save adds one.
export function markAsVendorWrite(id: number, force = false): Write {
  return {
    sql: `UPDATE payees SET is_vendor = 1 WHERE id = $1 AND is_vendor = 0 AND is_customer = 0 AND is_employee = 0
        AND ($2 OR NOT EXISTS (SELECT 1 FROM transactions WHERE payee_id = $1))`,
    params: [id, force ? 1 : 0],
  };
}

const uniqueNameError = (error: unknown, name: string) =>
  /UNIQUE/.test(errorText(error)) ? new Error(`There's already a payee named "${name}".`) : error;

export interface PayeeUpdate {
  name: string;
  isActive: boolean;
  defaultAccountId: number | null;
  isCustomer: boolean;
  isVendor: boolean;
}

export async function updatePayee(id: number, update: PayeeUpdate): Promise<void> {
  const name = requiredName(update.name);
  const db = await getDatabase();
  try {
    await db.execute(
      'UPDATE payees SET name = $1, is_active = $2, default_account_id = $3, is_customer = $4, is_vendor = $5 WHERE id = $6',
      [name, update.isActive ? 1 : 0, update.defaultAccountId, update.isCustomer ? 1 : 0, update.isVendor ? 1 : 0, id],
    );
  } catch (e) {
    throw uniqueNameError(e, name);
  }
}

const textOrNull = (text: string | null | undefined) => {
  const trimmed = (text ?? '').trim();
  return trimmed === '' ? null : trimmed;
};

export interface PartyForm {
  name: string;
  email: string;
  phone: string;
  address: string;
  termsDays: number | null;
  notes: string;
  isActive: boolean;
  defaultAccountId: number | null;
  taxExempt: boolean;
  taxRateId: number | null;
  companyName: string;
  contactName: string;
  mobile: string;
  fax: string;
  otherPhone: string;
  website: string;
  checkName: string;
  customFields: Record<string, string>;
  // customers
  ccEmail: string;
  shipAddress: string;
  creditLimit: number | null;
  // vendors
  track1099: boolean;
  taxId: string;
  accountNumber: string;
  bankRouting: string;
  bankAccount: string;
  bankType: string | null;
}

function customFieldsText(fields: Record<string, string>): string | null {
  const kept = Object.entries(fields)
    .map(([key, value]) => [key, value.trim()] as const)
    .filter(([, value]) => value !== '');
  return kept.length > 0 ? JSON.stringify(Object.fromEntries(kept)) : null;
}

// Saves a customer's or vendor's details in one batch; a new one takes the
// payee of that name when there is one (which gains the role). Tax ids and
// bank account numbers are protected first and never stored in the clear.
export async function saveCustomerOrVendor(id: number | null, form: PartyForm, role: 'customer' | 'vendor' = 'customer'): Promise<number> {
  const name = requiredName(form.name, role === 'customer' ? 'Customer name is required.' : 'Vendor name is required.');
  const { id: payeeId, writes } = await savedOrNamedPayee(id, name);
  writes.push({
    sql: `UPDATE payees SET name = $1, email = $2, phone = $3, address = $4, terms_days = $5, notes = $6, is_active = $7,
            default_account_id = $8, tax_exempt = $9, tax_rate_id = $10, company_name = $11, contact_name = $12,
            mobile = $13, fax = $14, other_phone = $15, website = $16, check_name = $17, custom_fields = $18,
            ${ROLE_COLUMNS[role]} = 1
          WHERE id = $19`,
    params: [
      name,
      textOrNull(form.email),
      textOrNull(form.phone),
      textOrNull(form.address),
      form.termsDays,
      textOrNull(form.notes),
      form.isActive ? 1 : 0,
      form.defaultAccountId,
      form.taxExempt ? 1 : 0,
      form.taxExempt ? null : form.taxRateId,
      textOrNull(form.companyName),
      textOrNull(form.contactName),
      textOrNull(form.mobile),
      textOrNull(form.fax),
      textOrNull(form.otherPhone),
      textOrNull(form.website),
      textOrNull(form.checkName),
      customFieldsText(form.customFields),
      payeeId,
    ],
  });
  if (role === 'customer') {
    writes.push({
      sql: 'UPDATE payees SET cc_email = $1, ship_address = $2, credit_limit = $3 WHERE id = $4',
      params: [textOrNull(form.ccEmail), textOrNull(form.shipAddress), form.creditLimit, payeeId],
    });
  } else {
    const bankAccount = form.bankAccount.replace(/\s+/g, '');
    // A value still protected (locked on this computer) comes back as stored.
    const [taxId, account] = await encryptSensitive([textOrNull(form.taxId), textOrNull(bankAccount)]);
    const routing = form.bankRouting.replace(/\D/g, '');
    writes.push({
      sql: `UPDATE payees SET track_1099 = $1, tax_id = $2, account_number = $3, bank_routing = $4, bank_account = $5,
              bank_type = $6 WHERE id = $7`,
      params: [
        form.track1099 ? 1 : 0,
        textOrNull(taxId),
        textOrNull(form.accountNumber),
        routing === '' ? null : routing,
        textOrNull(account),
        bankAccount !== '' ? (form.bankType ?? 'checking') : null,
        payeeId,
      ],
    });
  }
  try {
    await saveTogether(writes);
  } catch (e) {
    throw uniqueNameError(e, name);
  }
  return payeeId;
}

export const setPayeeActive = (id: number, active: boolean) => run('UPDATE payees SET is_active = $1 WHERE id = $2', [active ? 1 : 0, id]);
// The write that keeps a customer's ship-to address, stored with the document that changed it.
export const shipAddressWrite = (id: number, text: string): Write => ({
  sql: 'UPDATE payees SET ship_address = $1 WHERE id = $2',
  params: [textOrNull(text), id],
});

export async function fillMissingAddress(id: number, text: string): Promise<void> {
  const address = textOrNull(text);
  if (address === null) return;
  await run("UPDATE payees SET address = $1 WHERE id = $2 AND (address IS NULL OR TRIM(address) = '')", [address, id]);
}

export const setTrack1099 = (id: number, track: boolean) =>
  run('UPDATE payees SET track_1099 = $1, is_vendor = CASE WHEN $1 THEN 1 ELSE is_vendor END WHERE id = $2', [track ? 1 : 0, id]);

export const IN_USE_TEXT =
  "It's used on transactions, time or bank rules, so it can't be deleted. Make it inactive or merge it instead.";

export async function removePayee(id: number, role: PayeeRole | null = null): Promise<'role-removed' | 'deleted'> {
  const usage = await payeeUsage(id);
  if (usage.transactions + usage.rules + usage.time > 0) throw new Error(IN_USE_TEXT);
  if (role) {
    const rows = await select<PayeeRow>('SELECT is_customer, is_vendor, is_employee FROM payees WHERE id = $1', [id]);
    const payee = rows[0];
    const others = payee ? (Object.keys(ROLE_COLUMNS) as PayeeRole[]).filter((r) => r !== role && payee[ROLE_COLUMNS[r]] === 1) : [];
    if (others.length > 0) {
      await run(`UPDATE payees SET ${ROLE_COLUMNS[role]} = 0 WHERE id = $1`, [id]);
      return 'role-removed';
    }
  }
  await run('DELETE FROM payees WHERE id = $1', [id]);
  return 'deleted';
}

export async function removePayees(ids: readonly number[], role: PayeeRole | null): Promise<{ removed: number[]; kept: number[] }> {
  const removed: number[] = [];
  const kept: number[] = [];
  for (const id of ids) {
    try {
      await removePayee(id, role);
      removed.push(id);
    } catch {
      kept.push(id);
    }
  }
  return { removed, kept };
}

export const mergePayees = (fromId: number, intoId: number) => invoke<number>('merge_payees', { fromId, intoId });

// Contact imports -----------------------------------------------------------------

export interface EmployeeContact {
  firstName: string;
  middleName: string;
  lastName: string;
  suffix: string;
  employeeNumber: string;
  jobTitle: string;
  ssn: string;
  birthDate: string;
  hireDate: string;
  releaseDate: string;
  payType: string;
  payRate: number | null;
}

export interface Contact {
  name: string;
  companyName: string;
  contactName: string;
  email: string;
  ccEmail: string;
  phone: string;
  mobile: string;
  fax: string;
  otherPhone: string;
  website: string;
  address: string;
  shipAddress: string;
  termsDays: number | null;
  accountNumber: string;
  taxId: string;
  track1099: boolean | null;
  notes: string;
  employee?: EmployeeContact;
}

export const CONTACT_FIELDS: readonly { field: keyof Contact; column: string; label: string }[] = [
  { field: 'companyName', column: 'company_name', label: 'Company' },
  { field: 'contactName', column: 'contact_name', label: 'Contact person' },
  { field: 'email', column: 'email', label: 'Email' },
  { field: 'ccEmail', column: 'cc_email', label: 'Cc' },
  { field: 'phone', column: 'phone', label: 'Phone' },
  { field: 'mobile', column: 'mobile', label: 'Mobile' },
  { field: 'fax', column: 'fax', label: 'Fax' },
  { field: 'otherPhone', column: 'other_phone', label: 'Other phone' },
  { field: 'website', column: 'website', label: 'Website' },
  { field: 'address', column: 'address', label: 'Address' },
  { field: 'shipAddress', column: 'ship_address', label: 'Shipping address' },
  { field: 'termsDays', column: 'terms_days', label: 'Terms' },
  { field: 'accountNumber', column: 'account_number', label: 'Account no.' },
  { field: 'taxId', column: 'tax_id', label: 'Tax ID' },
  { field: 'notes', column: 'notes', label: 'Notes' },
];

const EMPLOYEE_FIELDS: readonly [keyof EmployeeContact, string][] = [
  ['firstName', 'first_name'],
  ['middleName', 'middle_name'],
  ['lastName', 'last_name'],
  ['suffix', 'suffix'],
  ['employeeNumber', 'employee_number'],
  ['jobTitle', 'job_title'],
  ['ssn', 'ssn'],
  ['birthDate', 'birth_date'],
  ['hireDate', 'hire_date'],
  ['releaseDate', 'release_date'],
];

export function emptyContact(name: string): Contact {
  return {
    name,
    companyName: '',
    contactName: '',
    email: '',
    ccEmail: '',
    phone: '',
    mobile: '',
    fax: '',
    otherPhone: '',
    website: '',
    address: '',
    shipAddress: '',
    termsDays: null,
    accountNumber: '',
    taxId: '',
    track1099: null,
    notes: '',
  };
}

export interface ContactImportItem {
  contact: Contact;
  targetId: number | null;
  overwrite?: boolean;
}

const valueOf = (value: unknown): SqlValue => {
  if (value === null || value === undefined) return null;
  if (typeof value === 'string') return textOrNull(value);
  return value as SqlValue;
};

// "column = COALESCE(value, column)" overwrites; the other form fills only
// an empty column.
const assignment = (column: string, param: string, overwrite: boolean) =>
  overwrite ? `${column} = COALESCE(${param}, ${column})` : `${column} = COALESCE(NULLIF(${column}, ''), ${param})`;

interface PayItemInBooks {
  id: number;
  payee_id: number;
  rate: number | null;
  kind: string;
}

// What an import knows of the books before it writes: payees by name (the
// names are unique ignoring case) and each payee's first pay items.
async function contactImportContext(role: PayeeRole | null) {
  const payees = await select<{ id: number; name: string }>('SELECT id, name FROM payees');
  const byName = new Map(payees.map((p) => [p.name.toLowerCase(), p.id]));
  const payItems = new Map<number, PayItemInBooks[]>();
  if (role === 'employee') {
    const items = await select<PayItemInBooks>('SELECT id, payee_id, rate, kind FROM employee_pay_items ORDER BY position, id');
    for (const item of items) payItems.set(item.payee_id, [...(payItems.get(item.payee_id) ?? []), item]);
  }
  return { byName, payItems };
}

function employeeWrites(
  payeeId: number,
  employee: EmployeeContact,
  ssn: SqlValue,
  overwrite: boolean,
  items: readonly PayItemInBooks[],
  newItemId: () => Promise<number>,
): Promise<Write[]> | Write[] {
  const values = EMPLOYEE_FIELDS.map(([field]) => (field === 'ssn' ? ssn : valueOf(employee[field])));
  const writes: Write[] = [
    { sql: 'INSERT INTO employees (payee_id) VALUES ($1) ON CONFLICT (payee_id) DO NOTHING', params: [payeeId] },
    {
      sql: `UPDATE employees SET ${EMPLOYEE_FIELDS.map(([, column], i) => assignment(column, `$${i + 2}`, overwrite)).join(', ')} WHERE payee_id = $1`,
      params: [payeeId, ...values],
    },
  ];
  if (employee.payRate === null || !employee.payType) return writes;
  const same = items.find((item) => item.kind === employee.payType);
  if (same && (same.rate === null || overwrite)) {
    writes.push({ sql: 'UPDATE employee_pay_items SET rate = $1 WHERE id = $2', params: [employee.payRate, same.id] });
  } else if (items.length === 0) {
    const name = isPayKind(employee.payType) ? payItemDefaultNames[employee.payType] : employee.payType;
    return newItemId().then((id) => [
      ...writes,
      { sql: 'INSERT INTO employee_pay_items (payee_id, kind, name, rate, id) VALUES ($1, $2, $3, $4, $5)', params: [payeeId, employee.payType, name, employee.payRate, id] },
    ]);
  }
  return writes;
}

// Ids for the rows an import adds, reserved in one call per table.
function idSource(table: string, count: number): () => Promise<number> {
  let next: Promise<number> | null = null;
  let used = 0;
  return async () => {
    next ??= count > 0 ? newRowIds(table, count) : Promise.reject(new Error(`No ${table} ids were reserved.`));
    const first = await next;
    used += 1;
    return first + used - 1;
  };
}

// Writes every entry in one save: new payees inserted (or merged into the
// payee of the same name), the role marked, the contact's details filled
// where the books have none (or, with overwrite, wherever the file has a
// value), the tax id and SSN protected. All or nothing: a failure leaves
// the books as they were.
export async function importContacts(role: PayeeRole | null, items: readonly ContactImportItem[]): Promise<{ added: number; updated: number }> {
  const flag = role ? ROLE_COLUMNS[role] : 'is_active';
  const columns = CONTACT_FIELDS.map((f) => f.column);
  const { byName, payItems } = await contactImportContext(role);
  const names = items.map((item) => normalizePayeeName(item.contact.name));
  const adding = new Set<string>();
  items.forEach((item, i) => {
    if (item.targetId === null && names[i] !== '' && !byName.has(names[i].toLowerCase())) adding.add(names[i].toLowerCase());
  });
  const payeeIds = adding.size > 0 ? await newRowIds('payees', adding.size) : 0;
  const needPayItems = role === 'employee' ? items.filter((item) => item.contact.employee?.payRate != null).length : 0;
  const newPayItemId = idSource('employee_pay_items', needPayItems);
  const secrets = await encryptSensitive(
    items.flatMap((item) => [textOrNull(item.contact.taxId), textOrNull(item.contact.employee?.ssn ?? null)]),
  );

  const writes: Write[] = [];
  let added = 0;
  let updated = 0;
  for (const [i, item] of items.entries()) {
    const { contact } = item;
    const overwrite = item.overwrite ?? false;
    const name = names[i];
    if (name === '') continue;
    const values = CONTACT_FIELDS.map((f) => (f.field === 'taxId' ? secrets[2 * i] : valueOf(contact[f.field])));
    let payeeId = item.targetId ?? byName.get(name.toLowerCase()) ?? null;
    if (payeeId === null) {
      payeeId = payeeIds + added;
      byName.set(name.toLowerCase(), payeeId);
      added += 1;
      writes.push({
        sql: `INSERT INTO payees (id, name, ${flag}, ${columns.join(', ')}) VALUES ($1, $2, 1, ${columns.map((_, c) => `$${c + 3}`).join(', ')})`,
        params: [payeeId, name, ...values],
      });
    } else {
      updated += 1;
      writes.push({
        sql: `UPDATE payees SET ${flag} = 1, ${columns.map((c, n) => assignment(c, `$${n + 2}`, overwrite)).join(', ')} WHERE id = $1`,
        params: [payeeId, ...values],
      });
    }
    if (contact.track1099 === true || (contact.track1099 === false && overwrite)) {
      writes.push({ sql: 'UPDATE payees SET track_1099 = $1 WHERE id = $2', params: [contact.track1099 ? 1 : 0, payeeId] });
    }
    if (role === 'employee' && contact.employee) {
      writes.push(...(await employeeWrites(payeeId, contact.employee, secrets[2 * i + 1], overwrite, payItems.get(payeeId) ?? [], newPayItemId)));
    }
  }
  await saveTogether(writes);
  return { added, updated };
}

export async function importContactsByName(role: PayeeRole | null, contacts: readonly Contact[]): Promise<{ added: number; updated: number }> {
  const rows = await select<{ id: number; name: string }>('SELECT id, name FROM payees');
  const byName = new Map(rows.map((row) => [row.name.toLowerCase(), row.id]));
  return importContacts(
    role,
    contacts.map((contact) => ({ contact, targetId: byName.get(normalizePayeeName(contact.name).toLowerCase()) ?? null })),
  );
}
