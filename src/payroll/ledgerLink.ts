// The few ledger functions payroll calls: checking and saving a transaction,
// the account list, adding an account, and finding or adding payees. They
// stand here in their least form until the ledger's own front-end module
// offers them; each keeps the ledger's contract, so the switch is a change of
// imports.
import { getDatabase, newRowId, saveTogether, type Write } from '../db';
import { invoke } from '../shell';

export interface SplitInput {
  accountId: number;
  amount: number;
  memo?: string;
  [key: string]: unknown;
}

export interface TransactionInput {
  kind: string;
  date: string;
  payeeId?: number | null;
  reference?: string;
  memo?: string;
  splits: SplitInput[];
  [key: string]: unknown;
}

export interface Account {
  id: number;
  code: string | null;
  name: string;
  type: 'asset' | 'liability' | 'equity' | 'income' | 'expense';
  subtype: string | null;
  detail: string | null;
  parent_id: number | null;
  is_active: number;
  [column: string]: unknown;
}

const DATE_FORM = /^\d{4}-\d{2}-\d{2}$/;

function isRealDate(date: string): boolean {
  const [y, m, d] = date.split('-').map(Number);
  const value = new Date(Date.UTC(y, m - 1, d));
  return value.getUTCFullYear() === y && value.getUTCMonth() === m - 1 && value.getUTCDate() === d;
}

// Every problem that would make the back end refuse the transaction, in the
// order the ledger lists them.
export function validateTransaction(txn: TransactionInput): string[] {
  const problems: string[] = [];
  if (typeof txn.date !== 'string' || !DATE_FORM.test(txn.date) || !isRealDate(txn.date)) {
    problems.push('Date must be a valid YYYY-MM-DD date.');
  }
  const splits = txn.splits ?? [];
  if (splits.length < 2) problems.push('A transaction needs at least two lines.');
  let sum = 0;
  splits.forEach((split, i) => {
    const amount = split.amount;
    const zeroAllowed =
      amount === 0 &&
      (txn.kind === 'invoice' || txn.kind === 'credit_memo') &&
      split.unitPrice === 0 &&
      (Number(split.quantity ?? 0) > 0 || (txn.kind === 'invoice' && i === 0));
    if (!Number.isSafeInteger(amount) || (amount === 0 && !zeroAllowed)) {
      problems.push(`Line ${i + 1} needs a non-zero amount in whole cents.`);
    }
    if (Number.isFinite(amount)) sum += amount;
  });
  if (sum !== 0) problems.push(`Debits and credits are out of balance by ${sum} cents.`);
  return problems;
}

export async function saveTransaction(txn: TransactionInput, id: number | null = null, also: Write[] = []): Promise<number> {
  const problems = validateTransaction(txn);
  if (problems.length > 0) throw problems.join(' ');
  return invoke<number>('save_transaction', {
    id,
    txn,
    also: also.map((write) => ({ sql: write.sql, params: write.params ?? [] })),
  });
}

export async function loadAccounts(): Promise<Account[]> {
  const db = await getDatabase();
  return db.select<Account>('SELECT * FROM accounts ORDER BY code IS NULL, code, name COLLATE NOCASE');
}

export interface NewAccount {
  code: string;
  name: string;
  type: Account['type'];
  subtype: string | null;
  description: string;
  isActive: boolean;
}

export async function createAccount(account: NewAccount): Promise<number> {
  const id = await newRowId('accounts');
  const db = await getDatabase();
  await db.execute(
    'INSERT INTO accounts (id, code, name, type, subtype, description, is_active) VALUES ($1, $2, $3, $4, $5, $6, $7)',
    [id, account.code.trim() || null, account.name, account.type, account.subtype, account.description, account.isActive ? 1 : 0],
  );
  return id;
}

export function collapseSpaces(name: string): string {
  return name.trim().replace(/\s+/g, ' ');
}

// The payee of exactly that name (spaces collapsed), or a new id with the
// insert that adds it.
export async function payeeWritesFor(name: string): Promise<{ id: number; writes: Write[] }> {
  const clean = collapseSpaces(name);
  if (clean === '') throw 'Payee name is required.';
  const db = await getDatabase();
  const found = await db.select<{ id: number }>('SELECT id FROM payees WHERE name = $1', [clean]);
  if (found.length > 0) return { id: found[0].id, writes: [] };
  const id = await newRowId('payees');
  return { id, writes: [{ sql: 'INSERT INTO payees (id, name) VALUES ($1, $2)', params: [id, clean] }] };
}

// The payee of that name (any case), added when there is none.
export async function addPayeeByName(name: string): Promise<number> {
  const { id, writes } = await payeeWritesFor(name);
  await saveTogether(writes);
  return id;
}

// Makes each name an employee: the payee of that name (any case) is marked as
// one, or a new payee is added; each gets its row of payroll details. One
// batch, so either every name becomes an employee or none does.
export async function addEmployeesByName(names: string[]): Promise<{ added: number; updated: number }> {
  const db = await getDatabase();
  const writes: Write[] = [];
  let added = 0;
  let updated = 0;
  for (const name of names.map(collapseSpaces).filter((n) => n !== '')) {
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
