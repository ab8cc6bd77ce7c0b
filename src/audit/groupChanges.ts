// Turns audit rows into change sets: one per save of a transaction (its
// rows within two seconds of each other), one per row for everything else.
import { formatDate, formatMoney } from '../format';
import { settingLabel } from './labels';
import {
  accountName,
  fieldChanges,
  formatAuditValue,
  payeeName,
  settingChange,
  transactionTitle,
  type AuditNames,
  type Values,
} from './values';

export const GROUP_WINDOW_MS = 2000;

export interface AuditRow {
  id: number;
  at: string;
  user_name: string | null;
  table_name: string;
  row_id: number | null;
  txn_id: number | null;
  action: 'insert' | 'update' | 'delete';
  old_values: Values | null;
  new_values: Values | null;
}

export type ChangeCategory = 'transaction' | 'account' | 'payee' | 'tax' | 'settings';
export type ChangeAction = 'created' | 'edited' | 'deleted' | 'merged';

export interface ChangeSet {
  key: string;
  at: string;
  user: string | null;
  category: ChangeCategory;
  action: ChangeAction;
  title: string;
  txnId: number | null;
  details: string[];
}

const time = (row: AuditRow) => Date.parse(row.at);
const valuesOf = (row: AuditRow): Values => row.new_values ?? row.old_values ?? {};
const has = (value: unknown) => value !== null && value !== undefined && value !== '';

function withDeletedNames(rows: AuditRow[], names: AuditNames): AuditNames {
  const accounts = new Map(names.accounts);
  const payees = new Map(names.payees);
  for (const row of rows) {
    if (row.action !== 'delete' || row.row_id === null) continue;
    const map = row.table_name === 'accounts' ? accounts : row.table_name === 'payees' ? payees : null;
    const name = row.old_values?.name;
    if (map && !map.has(row.row_id) && typeof name === 'string') map.set(row.row_id, name);
  }
  return { ...names, accounts, payees };
}

// "table:id" → the name of what the row was merged into.
export function findMerges(rows: AuditRow[], names: AuditNames): Map<string, string> {
  const merges = new Map<string, string>();
  rows.forEach((row, i) => {
    if (row.table_name === 'merges' && row.new_values) {
      const v = row.new_values;
      merges.set(`${String(v.table)}:${String(v.from_id)}`, String(v.into_name));
    }
    if (row.table_name !== 'payees' || row.action !== 'delete') return;
    for (let j = i - 1; j >= 0 && time(row) - time(rows[j]) <= GROUP_WINDOW_MS; j--) {
      const earlier = rows[j];
      const from = earlier.old_values?.payee_id;
      const into = earlier.new_values?.payee_id;
      if (earlier.table_name === 'transactions' && earlier.action === 'update' && from === row.row_id && has(into) && into !== from) {
        merges.set(`payees:${row.row_id}`, payeeName(names, into));
        break;
      }
    }
  });
  return merges;
}

interface Line {
  account_id?: unknown;
  memo?: unknown;
  amount?: unknown;
}

function sideText(amount: number): string {
  return `${amount >= 0 ? 'debit' : 'credit'} ${formatMoney(Math.abs(amount))}`;
}

function lineAccount(line: Line, names: AuditNames): string {
  return `${accountName(names, line.account_id)}${has(line.memo) ? ` (${String(line.memo)})` : ''}`;
}

function lineText(line: Line, names: AuditNames): string {
  return `${lineAccount(line, names)}: ${sideText(Number(line.amount))}`;
}

// A transaction's lines are deleted and inserted again on every save, so
// they are compared as a whole, matched by account and memo.
export function splitLineChanges(deleted: Line[], inserted: Line[], names: AuditNames): string[] {
  const key = (line: Line) => `${String(line.account_id)}\u0000${has(line.memo) ? String(line.memo) : ''}`;
  const working = [...inserted];
  const changed: string[] = [];
  const removed: Line[] = [];
  for (const line of deleted) {
    const same = working.findIndex((w) => key(w) === key(line) && Number(w.amount) === Number(line.amount));
    if (same >= 0) {
      working.splice(same, 1);
      continue;
    }
    const moved = working.findIndex((w) => key(w) === key(line));
    if (moved >= 0) {
      const [now] = working.splice(moved, 1);
      changed.push(`Changed ${lineAccount(line, names)}: ${sideText(Number(line.amount))} → ${sideText(Number(now.amount))}`);
    } else {
      removed.push(line);
    }
  }
  return [
    ...changed,
    ...working.map((line) => `Added ${lineText(line, names)}`),
    ...removed.map((line) => `Removed ${lineText(line, names)}`),
  ];
}

function applicationText(values: Values, names: AuditNames): string {
  const title = names.transactions.get(Number(values.invoice_id)) ?? 'a deleted document';
  return `${formatMoney(Number(values.amount))} to ${title}`;
}

function extraLines(group: AuditRow[]): string[] {
  const lines: string[] = [];
  for (const row of group.filter((r) => r.table_name === 'attachments')) {
    const name = String(valuesOf(row).file_name ?? '');
    lines.push(row.action === 'insert' ? `📎 Attached ${name}` : `Removed attachment ${name}`);
  }
  for (const row of group.filter((r) => r.table_name === 'scheduled_payments')) {
    const v = valuesOf(row);
    const schedule = `payment of ${formatMoney(Number(v.amount))} for ${formatDate(String(v.pay_date ?? ''))}`;
    if (row.action === 'insert') lines.push(`🗓 Scheduled ${schedule}`);
    else if (row.action === 'delete') lines.push(`Canceled scheduled ${schedule}`);
    else {
      const was = row.old_values?.payment_id;
      const now = row.new_values?.payment_id;
      if (!has(was) && has(now)) lines.push(`Scheduled ${schedule} was paid`);
      else if (has(was) && !has(now)) lines.push(`Scheduled ${schedule} is unpaid again`);
      else lines.push(`Changed scheduled payment to ${schedule}`);
    }
  }
  return lines;
}

export function describeTransactionChanges(group: AuditRow[], names: AuditNames): ChangeSet | null {
  const first = group[0];
  const t = group.filter((row) => row.table_name === 'transactions');
  const inserted = t.some((row) => row.action === 'insert');
  const deleted = t.some((row) => row.action === 'delete');
  const action: ChangeAction = deleted ? 'deleted' : inserted ? 'created' : 'edited';
  const last = t[t.length - 1];
  const s: Values | null = last ? valuesOf(last) : null;
  const title = has(s?.kind)
    ? transactionTitle(String(s!.kind), s!.reference, s!.date)
    : (names.transactions.get(Number(first.txn_id)) ?? 'A transaction');

  const rowsOf = (table: string, rowAction: string) => group.filter((r) => r.table_name === table && r.action === rowAction);
  const deletedLines = rowsOf('splits', 'delete').map((r) => (r.old_values ?? {}) as Line);
  const insertedLines = rowsOf('splits', 'insert').map((r) => (r.new_values ?? {}) as Line);
  const removedApps = rowsOf('payment_applications', 'delete').map((r) => r.old_values ?? {});
  const addedApps = rowsOf('payment_applications', 'insert').map((r) => r.new_values ?? {});

  const details: string[] = [];
  if (action !== 'edited') {
    const lines = action === 'created' ? insertedLines : deletedLines;
    if (s && has(s.date)) details.push(`Date ${formatDate(String(s.date))}`);
    if (s && has(s.payee_id)) details.push(`Payee ${formatAuditValue('payee_id', s.payee_id, names)}`);
    const total = lines.reduce((sum, line) => sum + Math.max(0, Number(line.amount)), 0);
    details.push(`Total ${formatMoney(total)}`);
    if (action === 'created') details.push(...lines.map((line) => lineText(line, names)));
    const apps = action === 'created' ? addedApps : removedApps;
    details.push(...apps.map((app) => `Applied ${applicationText(app, names)}`));
    if (action === 'created') details.push(...extraLines(group));
  } else {
    for (const row of t.filter((r) => r.action === 'update')) {
      const old = row.old_values ?? {};
      const next = row.new_values ?? {};
      if (has(next.voided_at) && !has(old.voided_at)) details.push(has(next.void_reason) ? `Voided: ${String(next.void_reason)}` : 'Voided');
      details.push(...fieldChanges(old, next, names, ['id', 'voided_at', 'void_reason']));
    }
    details.push(...splitLineChanges(deletedLines, insertedLines, names));
    const unmatchedRemoved = [...removedApps];
    const newlyApplied: Values[] = [];
    for (const app of addedApps) {
      const match = unmatchedRemoved.findIndex((r) => r.invoice_id === app.invoice_id && Number(r.amount) === Number(app.amount));
      if (match >= 0) unmatchedRemoved.splice(match, 1);
      else newlyApplied.push(app);
    }
    details.push(...newlyApplied.map((app) => `Applied ${applicationText(app, names)}`));
    details.push(...unmatchedRemoved.map((app) => `No longer applied ${applicationText(app, names)}`));
    details.push(...extraLines(group));
    if (details.length === 0) return null;
  }
  return {
    key: `t${first.id}`,
    at: first.at,
    user: first.user_name,
    category: 'transaction',
    action,
    title,
    txnId: first.txn_id,
    details,
  };
}

function rowTitle(row: AuditRow, a: Values, names: AuditNames): { category: ChangeCategory; title: string } {
  const name = `“${String(a.name ?? '')}”`;
  switch (row.table_name) {
    case 'accounts':
      return { category: 'account', title: `Account ${name}` };
    case 'payees': {
      const role = a.is_customer ? 'Customer' : a.is_vendor ? 'Vendor' : a.is_employee ? 'Employee' : 'Payee';
      return { category: 'payee', title: `${role} ${name}` };
    }
    case 'employees':
      return { category: 'payee', title: `Payroll details for ${payeeName(names, a.payee_id)}` };
    case 'ach_settings':
      return { category: 'settings', title: `ACH settings for ${accountName(names, a.account_id)}` };
    case 'ach_batches':
      return { category: 'transaction', title: `ACH file “${String(a.file_name ?? '')}”` };
    case 'time_entries':
      return { category: 'transaction', title: `Time for ${payeeName(names, a.person_id)} on ${String(a.date ?? '')}` };
    case 'payee_attachments':
      return { category: 'payee', title: `File “${String(a.file_name ?? '')}” on ${payeeName(names, a.payee_id)}` };
    case 'tax_rates':
      return { category: 'tax', title: `Tax rate ${name}` };
    case 'company':
      return { category: 'settings', title: 'Company settings' };
    case 'bank_rules':
      return { category: 'settings', title: `Bank rule ${name}` };
    case 'recurring':
      return { category: 'transaction', title: `Recurring ${name}` };
    case 'products':
      return { category: 'settings', title: `Product ${name}` };
    case 'payee_notes':
      return { category: 'payee', title: `Note on ${payeeName(names, a.payee_id)}` };
    case 'reconciliations':
      return {
        category: 'account',
        title: `Reconciliation: ${accountName(names, a.account_id)} through ${formatDate(String(a.statement_date ?? ''))}`,
      };
    case 'settings':
      return { category: 'settings', title: settingLabel(String(a.key ?? '')) };
    default:
      return { category: 'settings', title: row.table_name };
  }
}

const ROW_ACTIONS: Record<AuditRow['action'], ChangeAction> = { insert: 'created', update: 'edited', delete: 'deleted' };

export function describeRowChange(row: AuditRow, names: AuditNames, merges: Map<string, string>): ChangeSet | null {
  if (row.table_name === 'merges') return null;
  const a = valuesOf(row);
  const { category, title } = rowTitle(row, a, names);
  let action = ROW_ACTIONS[row.action];
  let details: string[];
  if (row.table_name === 'settings') {
    details = settingChange(String(a.key ?? ''), row.old_values?.value ?? null, row.new_values?.value ?? null, names);
  } else if (row.table_name === 'reconciliations') {
    details = [
      row.action === 'insert' ? 'Finished' : 'Undone',
      `Statement balance ${formatMoney(Math.abs(Number(a.statement_balance ?? 0)))}`,
    ];
  } else if (row.action === 'update') {
    details = fieldChanges(row.old_values ?? {}, row.new_values ?? {}, names);
    if (details.length === 0) return null;
  } else if (row.action === 'insert') {
    details = fieldChanges({}, row.new_values ?? {}, names).map((line) => line.replace(': — → ', ': '));
  } else {
    details = [];
  }
  const mergedInto = row.action === 'delete' ? merges.get(`${row.table_name}:${String(row.row_id)}`) : undefined;
  if (mergedInto !== undefined) {
    action = 'merged';
    details = [`Merged into “${mergedInto}”`];
  }
  return { key: `r${row.id}`, at: row.at, user: row.user_name, category, action, title, txnId: null, details };
}

export function groupChanges(rows: AuditRow[], givenNames: AuditNames): ChangeSet[] {
  const names = withDeletedNames(rows, givenNames);
  const merges = findMerges(rows, names);
  const sets: ChangeSet[] = [];
  let open: AuditRow[] = [];
  const closeGroup = () => {
    if (open.length > 0) {
      const set = describeTransactionChanges(open, names);
      if (set) sets.push(set);
    }
    open = [];
  };
  for (const row of rows) {
    if (row.txn_id === null || row.txn_id === undefined) {
      closeGroup();
      const set = describeRowChange(row, names, merges);
      if (set) sets.push(set);
      continue;
    }
    const last = open[open.length - 1];
    if (!last || last.txn_id !== row.txn_id || time(row) - time(last) > GROUP_WINDOW_MS) closeGroup();
    open.push(row);
  }
  closeGroup();
  return sets;
}
