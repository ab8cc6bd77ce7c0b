// What the transaction form page shows under a form: the recent transactions
// of the form's kind, or, for an edited invoice or bill, the document's
// timeline built from the audit log and its e-mails. Both only read.
import { groupChanges, loadAuditNames, loadAuditRows, type ChangeSet } from '../audit';
import { getDatabase } from '../db';
import { TRANSACTION_TOTAL_SQL } from '../ledger';

export interface RecentColumns {
  title: string;
  payee: string | null;
  account: string | null;
  category: string | null;
}

export const RECENT_COLUMNS: Readonly<Record<string, RecentColumns>> = {
  expense: { title: 'Recent expenses', payee: 'Payee', account: 'Paid from', category: 'Category' },
  deposit: { title: 'Recent deposits', payee: 'Received from', account: 'Deposited to', category: 'Category' },
  card_credit: { title: 'Recent credit card credits', payee: 'Received from', account: 'Card', category: 'Category' },
  transfer: { title: 'Recent transfers', payee: null, account: 'From', category: 'To' },
  invoice: { title: 'Recent invoices', payee: 'Customer', account: null, category: 'Income' },
  credit_memo: { title: 'Recent credit memos', payee: 'Customer', account: null, category: 'Category' },
  payment: { title: 'Recent payments received', payee: 'Customer', account: 'Deposited to', category: null },
  refund: { title: 'Recent refunds to customers', payee: 'Customer', account: 'Paid from', category: null },
  bill: { title: 'Recent bills', payee: 'Vendor', account: null, category: 'Category' },
  vendor_credit: { title: 'Recent vendor credits', payee: 'Vendor', account: null, category: 'Category' },
  bill_payment: { title: 'Recent bill payments', payee: 'Vendor', account: 'Paid from', category: null },
  vendor_refund: { title: 'Recent refunds from vendors', payee: 'Vendor', account: 'Deposited to', category: null },
};

export interface RecentRow {
  id: number;
  date: string;
  reference: string | null;
  memo: string | null;
  payee: string | null;
  account: string | null;
  categories: string | null;
  total: number;
}

export const RECENT_OF_KIND_SQL = `SELECT t.id, t.date, t.reference, t.memo, p.name AS payee,
  (SELECT a.name FROM splits s JOIN accounts a ON a.id = s.account_id WHERE s.transaction_id = t.id ORDER BY s.id LIMIT 1) AS account,
  (SELECT group_concat(name, ', ') FROM (SELECT DISTINCT a.name FROM splits s JOIN accounts a ON a.id = s.account_id
     WHERE s.transaction_id = t.id AND s.id > (SELECT MIN(f.id) FROM splits f WHERE f.transaction_id = t.id) ORDER BY s.id)) AS categories,
  ${TRANSACTION_TOTAL_SQL} AS total
FROM transactions t
LEFT JOIN payees p ON p.id = t.payee_id
WHERE t.kind = $1
ORDER BY t.date DESC, t.id DESC
LIMIT $2`;

export async function recentOfKind(kind: string, limit = 10): Promise<RecentRow[]> {
  const db = await getDatabase();
  return db.select<RecentRow>(RECENT_OF_KIND_SQL, [kind, limit]);
}

// Ten at most, without the transaction being edited.
export async function recentList(kind: string, editedId: number | null): Promise<RecentRow[]> {
  return (await recentOfKind(kind, 11)).filter((row) => row.id !== editedId).slice(0, 10);
}

export interface TimelineDetail {
  label?: string;
  before?: string;
  after: string;
}

export interface TimelineEntry {
  key: string;
  at: string;
  text: string;
  details: TimelineDetail[];
  money: boolean;
}

const SIDE = /^(debit|credit) /;

// "{label}: {before} → {after}", "{word} {before} → {after}", either perhaps
// after "Changed "; a debit or credit on both sides is an amount.
export function readChangeDetail(text: string): TimelineDetail {
  const body = text.replace(/^Changed /, '');
  const match = /^(.+?): (.*) → (.*)$/.exec(body) ?? /^(\S+) (.*) → (.*)$/.exec(body);
  if (!match) return { after: text };
  let [, label, before, after] = match;
  if (SIDE.test(before) && SIDE.test(after)) {
    const wasDebit = before.startsWith('debit ');
    before = before.replace(SIDE, '');
    after = after.replace(SIDE, '');
    label = wasDebit ? 'Total' : (/\(([^)]*)\)\s*$/.exec(label)?.[1] ?? label);
  }
  return { label, before, after };
}

const APPLIED = /^(Applied|No longer applied) (\S+) to (.+)$/;

function appliedDetails(set: ChangeSet, documentTitle: string): TimelineDetail[] {
  const mine = set.details
    .map((d) => APPLIED.exec(d))
    .filter((m): m is RegExpExecArray => m !== null && m[3] === documentTitle)
    .map((m) => ({ applied: m[1] === 'Applied', amount: m[2] }));
  const added = mine.filter((m) => m.applied);
  const removed = mine.filter((m) => !m.applied);
  if (added.length === 1 && removed.length === 1) return [{ label: 'Applied', before: removed[0].amount, after: added[0].amount }];
  return mine.map((m) => ({ label: m.applied ? 'Applied' : 'No longer applied', after: m.amount }));
}

export interface DocumentEvent {
  id: number;
  kind: string;
  detail: string | null;
  at: string;
}

// The document's own saves, the payments and credits that changed what is
// applied to it, and its e-mails; newest first.
export function timelineEntries(documentId: number, sets: readonly ChangeSet[], documentTitle: string, events: readonly DocumentEvent[]): TimelineEntry[] {
  const entries: TimelineEntry[] = [];
  for (const set of sets) {
    if (set.category !== 'transaction') continue;
    if (set.txnId === documentId) {
      if (set.action === 'created') {
        entries.push({ key: set.key, at: set.at, text: 'Created', details: set.details.filter((d) => d.startsWith('Total')).map((after) => ({ after })), money: false });
      } else if (set.action === 'deleted') {
        entries.push({ key: set.key, at: set.at, text: 'Deleted', details: [], money: false });
      } else {
        entries.push({ key: set.key, at: set.at, text: 'Edited', details: set.details.map(readChangeDetail), money: false });
      }
      continue;
    }
    const details = appliedDetails(set, documentTitle);
    if (details.length > 0) entries.push({ key: set.key, at: set.at, text: set.title, details, money: true });
  }
  for (const event of events) {
    const text = event.kind === 'reminder' ? 'Reminder emailed' : 'Emailed';
    entries.push({ key: `e${event.id}`, at: event.at, text: event.detail ? `${text} to ${event.detail}` : text, details: [], money: false });
  }
  return entries.sort((a, b) => Date.parse(b.at) - Date.parse(a.at));
}

export async function documentTimeline(documentId: number): Promise<TimelineEntry[]> {
  const db = await getDatabase();
  const [rows, names, events] = await Promise.all([
    loadAuditRows({ txnId: documentId }),
    loadAuditNames(),
    db.select<DocumentEvent>('SELECT id, kind, detail, at FROM document_events WHERE transaction_id = $1 ORDER BY at', [documentId]),
  ]);
  const title = names.transactions.get(documentId) ?? '';
  return timelineEntries(documentId, groupChanges(rows, names), title, events);
}
