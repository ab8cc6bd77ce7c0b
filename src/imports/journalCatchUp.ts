// Catching up from the old application's Journal report: what was recorded
// there since the start date and never touched a bank account (bank lines
// bring the rest), saved in one run; then payments already in the books are
// turned into payments of the invoices and bills they match.
import { AccountIndex, readBankDate } from '../banking';
import { selectRows } from '../db';
import { daysBetween } from '../format';
import { replaceTransactions, saveTransaction, TRANSACTION_TOTAL_SQL, type AccountRow, type SplitInput, type TrackingTags, type TransactionInput } from '../ledger';
import { errorText } from '../shell';
import { runImport } from './importRun';
import { cellText, moneyOrZero, plural } from './reportRows';
import {
  PayeeBook,
  loadTaxRateBook,
  queuePayeesWithRole,
  queueTags,
  queueTaxRate,
  type LineTags,
} from './runAdditions';

export interface JournalLine extends LineTags {
  account: string;
  description: string;
  // Cents, debit positive.
  amount: number;
}

export interface JournalTxn {
  date: string;
  type: string;
  number: string;
  name: string;
  lines: JournalLine[];
}

export interface TrackNames {
  track1: string | null;
  track2: string | null;
}

export interface JournalReport {
  txns: JournalTxn[];
  missingColumns: boolean;
  trackNames: TrackNames;
}

const pick = (header: readonly string[], names: readonly string[]) => {
  for (const name of names) {
    const at = header.indexOf(name);
    if (at >= 0) return at;
  }
  return -1;
};

const TRACK1 = ['class', 'tracking 1', 'tracking category 1', 'tracking option 1', 'tracking name 1'];
const TRACK2 = ['location', 'tracking 2', 'tracking category 2', 'tracking option 2', 'tracking name 2'];

export function parseJournalReport(rows: readonly (readonly string[])[]): JournalReport {
  const noNames: TrackNames = { track1: null, track2: null };
  const headerRow = rows.slice(0, 15).findIndex((row) => {
    const cells = row.map((c) => c.trim().toLowerCase());
    return cells.includes('debit') && (cells.includes('account') || cells.includes('account name'));
  });
  if (headerRow < 0) return { txns: [], missingColumns: true, trackNames: noNames };
  const written = rows[headerRow].map((c) => c.trim());
  const header = written.map((c) => c.toLowerCase());
  const col = {
    date: pick(header, ['transaction date', 'date']),
    type: pick(header, ['transaction type', 'type']),
    number: pick(header, ['num', 'number', 'no.', 'reference']),
    name: pick(header, ['name', 'payee']),
    description: pick(header, ['description', 'memo/description', 'memo']),
    account: pick(header, ['account name', 'account']),
    debit: pick(header, ['debit']),
    credit: pick(header, ['credit']),
    track1: pick(header, TRACK1),
    track2: pick(header, TRACK2),
    project: pick(header, ['project', 'projects']),
  };
  if (col.date < 0 || col.account < 0 || col.credit < 0) return { txns: [], missingColumns: true, trackNames: noNames };
  const trackName = (at: number) => (at < 0 || header[at].startsWith('tracking') ? null : written[at]);

  const txns: JournalTxn[] = [];
  let current: JournalTxn | null = null;
  for (const row of rows.slice(headerRow + 1)) {
    const date = readBankDate(cellText(row, col.date));
    if (!date) {
      if (row.some((c) => c.trim() !== '')) current = null;
      continue;
    }
    const type = cellText(row, col.type);
    const number = cellText(row, col.number);
    const name = cellText(row, col.name);
    if (!current || current.date !== date || current.type !== type || current.number !== number) {
      current = { date, type, number, name, lines: [] };
      txns.push(current);
    } else if (current.name === '' && name !== '') {
      current.name = name;
    }
    const amount = moneyOrZero(row[col.debit]) - moneyOrZero(row[col.credit]);
    if (amount === 0) continue;
    const line: JournalLine = { account: cellText(row, col.account), description: cellText(row, col.description), amount };
    const tag = (at: number) => cellText(row, at);
    if (tag(col.track1)) line.track1 = tag(col.track1);
    if (tag(col.track2)) line.track2 = tag(col.track2);
    if (tag(col.project)) line.project = tag(col.project);
    current.lines.push(line);
  }
  return {
    txns: txns.filter((t) => t.lines.length >= 2),
    missingColumns: false,
    trackNames: { track1: trackName(col.track1), track2: trackName(col.track2) },
  };
}

export type JournalGroupId = 'invoices' | 'bills' | 'payroll' | 'entries';

export const JOURNAL_GROUPS: readonly { id: JournalGroupId; label: string; selected: boolean; hint?: string }[] = [
  { id: 'invoices', label: 'Invoices and credit memos', selected: true },
  { id: 'bills', label: 'Bills and vendor credits', selected: true },
  { id: 'entries', label: 'Journal entries', selected: true },
  {
    id: 'payroll',
    label: 'Payroll accruals',
    selected: false,
    hint: 'Leave off if your bank lines already put paychecks to Wages: these record gross wages too, so wages would count twice.',
  },
];

export function journalGroup(type: string): JournalGroupId {
  const t = type.trim().toLowerCase();
  if (t === 'invoice' || t === 'credit memo') return 'invoices';
  if (t === 'bill' || t === 'vendor credit') return 'bills';
  if (/payroll|tax payment|liability/.test(t)) return 'payroll';
  return 'entries';
}

export interface PlannedJournalTxn extends JournalTxn {
  group: JournalGroupId;
  // One per line; -1 when the account is unknown.
  accountIds: number[];
}

export interface JournalPlan {
  planned: PlannedJournalTxn[];
  viaBank: number;
  beforeStart: number;
  unknownAccounts: string[];
}

export type JournalAccount = Pick<AccountRow, 'id' | 'name' | 'type' | 'subtype' | 'is_active' | 'account_last4'>;

export function planJournal(txns: readonly JournalTxn[], accounts: readonly JournalAccount[], booksStart: string | null): JournalPlan {
  const index = new AccountIndex(accounts);
  const byId = new Map(accounts.map((a) => [a.id, a]));
  const plan: JournalPlan = { planned: [], viaBank: 0, beforeStart: 0, unknownAccounts: [] };
  const unknown = new Set<string>();
  for (const txn of txns) {
    if (booksStart && txn.date < booksStart) {
      plan.beforeStart += 1;
      continue;
    }
    const accountIds = txn.lines.map((l) => index.fromHint(l.account, null) ?? -1);
    const touchesBank = accountIds.some((id) => {
      const subtype = byId.get(id)?.subtype;
      return subtype === 'bank' || subtype === 'credit_card';
    });
    if (touchesBank) {
      plan.viaBank += 1;
      continue;
    }
    txn.lines.forEach((l, i) => {
      if (accountIds[i] === -1) unknown.add(l.account);
    });
    plan.planned.push({ ...txn, group: journalGroup(txn.type), accountIds });
  }
  plan.unknownAccounts = [...unknown];
  return plan;
}

// A rate in parts per million, rounded to hundreds (0.01 %).
export function taxRatePpm(tax: number, base: number): number {
  if (base === 0) return 0;
  return Math.round((tax * 1_000_000) / base / 100) * 100;
}

export type TaxRateFor = (accountId: number, ratePpm: number) => number | null;
export type TagsFor = (line: JournalLine) => TrackingTags;

// The transaction a planned journal transaction is saved as: an invoice or
// credit memo with item and tax lines, a bill or vendor credit, or a journal.
export function journalTransaction(
  planned: PlannedJournalTxn,
  accounts: ReadonlyMap<number, Pick<AccountRow, 'type' | 'subtype'>>,
  taxRateFor: TaxRateFor,
  tagsFor: TagsFor,
): TransactionInput {
  const lines = planned.lines.map((line, i) => ({ line, accountId: planned.accountIds[i] }));
  const controlSubtype = planned.group === 'invoices' ? 'receivable' : planned.group === 'bills' ? 'payable' : null;
  const control = controlSubtype ? lines.find((l) => accounts.get(l.accountId)?.subtype === controlSubtype) : undefined;
  const plain = (l: (typeof lines)[number]): SplitInput => ({
    accountId: l.accountId,
    amount: l.line.amount,
    memo: l.line.description || null,
    ...tagsFor(l.line),
  });

  if (control && planned.group === 'invoices') {
    const invoice = control.line.amount > 0;
    const s = invoice ? -1 : 1;
    const others = lines.filter((l) => l !== control);
    const taxLines = others.filter((l) => accounts.get(l.accountId)?.type === 'liability');
    const items = others.filter((l) => !taxLines.includes(l));
    const tax = taxLines.reduce((sum, l) => sum + s * l.line.amount, 0);
    const base = items.reduce((sum, l) => sum + s * l.line.amount, 0);
    const taxRateId = tax !== 0 ? taxRateFor(taxLines[0].accountId, taxRatePpm(tax, base)) : null;
    const splits: SplitInput[] = [{ accountId: control.accountId, amount: control.line.amount }];
    for (const l of items) {
      splits.push({ ...plain(l), quantity: 1, unitPrice: s * l.line.amount, taxable: tax !== 0 });
    }
    if (tax !== 0) splits.push({ accountId: taxLines[0].accountId, amount: s * tax, taxRateId });
    return {
      kind: invoice ? 'invoice' : 'credit_memo',
      date: planned.date,
      reference: planned.number || `JNL-${planned.date}`,
      splits,
    };
  }
  if (control && planned.group === 'bills') {
    return {
      kind: control.line.amount < 0 ? 'bill' : 'vendor_credit',
      date: planned.date,
      reference: planned.number || null,
      splits: [{ accountId: control.accountId, amount: control.line.amount }, ...lines.filter((l) => l !== control).map(plain)],
    };
  }
  const type = planned.type === 'Journal Entry' ? '' : planned.type;
  const memo = [type, planned.name].filter((t) => t !== '').join(': ') || planned.lines[0]?.description || null;
  return { kind: 'journal', date: planned.date, reference: planned.number || null, memo, splits: lines.map(plain) };
}

// --- Bringing in -----------------------------------------------------------------

const splitTotal = (txn: TransactionInput) => txn.splits.reduce((sum, s) => sum + (s.amount > 0 ? s.amount : 0), 0);

// Existing transactions as a brought-in one compares: kind, date and total,
// and the reference except for journals.
function transactionKey(kind: string, date: string, total: number, reference: string | null | undefined): string {
  return kind === 'journal' ? `${kind}|${date}|${total}` : `${kind}|${date}|${total}|${reference ?? ''}`;
}

export function catchUpResultText(saved: number, skipped: number, linked: number): string {
  const already = skipped > 0 ? ` (${skipped} already here)` : '';
  const payments =
    linked === 1
      ? '; 1 payment already in your books now pays its invoice or bill'
      : linked > 1
        ? `; ${linked} payments already in your books now pay their invoices or bills`
        : '';
  return `Brought in ${plural(saved, 'transaction')}${already}${payments}.`;
}

export async function bringInJournal(selected: readonly PlannedJournalTxn[], accounts: readonly AccountRow[], trackNames: TrackNames): Promise<string> {
  const byId = new Map(accounts.map((a) => [a.id, a]));
  const { saved, skipped } = await runImport(async (run) => {
    const payees = await PayeeBook.load();
    await queuePayeesWithRole(run, payees, selected.filter((t) => t.group === 'invoices').map((t) => t.name), 'customer');
    await queuePayeesWithRole(run, payees, selected.filter((t) => t.group === 'bills').map((t) => t.name), 'vendor');
    const payeeOf = (t: PlannedJournalTxn) => (t.group === 'invoices' || t.group === 'bills' ? payees.idOf(t.name) : null);

    // First pass: note every (account, rate) pair the invoices need.
    const rates = await loadTaxRateBook();
    const needed = new Map<string, { accountId: number; ratePpm: number }>();
    const noting: TaxRateFor = (accountId, ratePpm) => {
      const known = rates.byAccountAndRate.get(`${accountId}:${ratePpm}`);
      if (known === undefined) needed.set(`${accountId}:${ratePpm}`, { accountId, ratePpm });
      return known ?? null;
    };
    for (const t of selected) journalTransaction(t, byId, noting, () => ({}));
    for (const { accountId, ratePpm } of needed.values()) await queueTaxRate(run, rates, accountId, byId.get(accountId)?.name ?? '', ratePpm);

    const tagLines = selected.flatMap((t) => t.lines.map((l) => ({ ...l, customerId: t.group === 'invoices' ? payeeOf(t) : null })));
    const tagsOf = await queueTags(run, tagLines, trackNames, payees);
    await run.flush();

    const existing = new Set(
      (await selectRows<{ kind: string; reference: string | null; date: string; total: number }>(
        `SELECT t.kind, t.reference, t.date, ${TRANSACTION_TOTAL_SQL} AS total FROM transactions t`,
      )).map((r) => transactionKey(r.kind, r.date, r.total, r.reference)),
    );
    const creates: TransactionInput[] = [];
    let skippedCount = 0;
    for (const t of selected) {
      const customerId = t.group === 'invoices' ? payeeOf(t) : null;
      const txn = journalTransaction(t, byId, (a, r) => rates.byAccountAndRate.get(`${a}:${r}`) ?? null, (line) => tagsOf(line, customerId));
      const key = transactionKey(txn.kind ?? 'journal', txn.date, documentTotal(txn, byId), txn.reference);
      if (existing.has(key)) {
        skippedCount += 1;
        continue;
      }
      existing.add(key);
      creates.push({ ...txn, payeeId: txn.kind === 'journal' ? null : payeeOf(t) });
    }
    await replaceTransactions([], creates);
    return { saved: creates.length, skipped: skippedCount };
  });
  let linked = 0;
  try {
    linked = await linkExistingPayments();
  } catch (failure) {
    return `${catchUpResultText(saved, skipped, 0)} Payments already in your books weren't linked to them: ${errorText(failure)}`;
  }
  return catchUpResultText(saved, skipped, linked);
}

// A saved document's total is its control line; other transactions total
// their debits (as the books' own total reads them).
function documentTotal(txn: TransactionInput, accounts: ReadonlyMap<number, Pick<AccountRow, 'subtype'>>): number {
  if (['invoice', 'bill', 'credit_memo', 'vendor_credit'].includes(txn.kind ?? '')) {
    const control = txn.splits.filter((s) => {
      const subtype = accounts.get(s.accountId)?.subtype;
      return subtype === 'receivable' || subtype === 'payable';
    });
    return Math.abs(control.reduce((sum, s) => sum + s.amount, 0));
  }
  return splitTotal(txn);
}

// --- Linking existing payments ---------------------------------------------------

export interface OpenDocument {
  id: number;
  kind: 'invoice' | 'bill';
  payee_id: number;
  date: string;
  open: number;
  control_account_id: number | null;
}

export interface UnappliedPayment {
  id: number;
  kind: 'deposit' | 'expense';
  payee_id: number;
  date: string;
  amount: number;
}

const LINK_DAYS = 90;

// Each document (by date, then id) takes the earliest not yet paired payment
// of the same payee and exact open amount, dated from the document's day to
// 90 days after it. Payments are kept in a map by kind, payee and amount.
export function pairDocumentsWithPayments(
  documents: readonly OpenDocument[],
  payments: readonly UnappliedPayment[],
): { document: OpenDocument; payment: UnappliedPayment }[] {
  const byKey = new Map<string, UnappliedPayment[]>();
  const sortedPayments = [...payments].sort((a, b) => a.date.localeCompare(b.date) || a.id - b.id);
  for (const p of sortedPayments) {
    const key = `${p.kind}|${p.payee_id}|${p.amount}`;
    const list = byKey.get(key);
    if (list) list.push(p);
    else byKey.set(key, [p]);
  }
  const taken = new Set<number>();
  const pairs: { document: OpenDocument; payment: UnappliedPayment }[] = [];
  const docs = [...documents].sort((a, b) => a.date.localeCompare(b.date) || a.id - b.id);
  for (const document of docs) {
    const kind = document.kind === 'invoice' ? 'deposit' : 'expense';
    const candidates = byKey.get(`${kind}|${document.payee_id}|${document.open}`) ?? [];
    const payment = candidates.find(
      (p) => !taken.has(p.id) && p.date >= document.date && daysBetween(document.date, p.date) <= LINK_DAYS,
    );
    if (!payment) continue;
    taken.add(payment.id);
    pairs.push({ document, payment });
  }
  return pairs;
}

const openDocuments = () =>
  selectRows<OpenDocument>(
    `SELECT id, kind, payee_id, date, open, control_account_id FROM (
       SELECT t.id, t.kind, t.payee_id, t.date, t.due_date,
              ${TRANSACTION_TOTAL_SQL} - COALESCE((SELECT SUM(a.amount) FROM payment_applications a WHERE a.invoice_id = t.id), 0) AS open,
              (SELECT s.account_id FROM splits s JOIN accounts ac ON ac.id = s.account_id
                WHERE s.transaction_id = t.id AND ac.subtype IN ('receivable', 'payable') ORDER BY s.id LIMIT 1) AS control_account_id
         FROM transactions t WHERE t.kind IN ('invoice', 'bill') AND t.payee_id IS NOT NULL)
      WHERE open > 0 ORDER BY COALESCE(due_date, date), date, id`,
  );

const unappliedPayments = () =>
  selectRows<UnappliedPayment>(
    `SELECT t.id, t.kind, t.payee_id, t.date,
            ABS((SELECT s.amount FROM splits s JOIN accounts ac ON ac.id = s.account_id
                  WHERE s.transaction_id = t.id AND ac.subtype IN ('bank', 'credit_card') LIMIT 1)) AS amount
       FROM transactions t
      WHERE t.kind IN ('deposit', 'expense') AND t.payee_id IS NOT NULL
        AND (SELECT COUNT(*) FROM splits s WHERE s.transaction_id = t.id) = 2
        AND EXISTS (SELECT 1 FROM splits s JOIN accounts ac ON ac.id = s.account_id
                     WHERE s.transaction_id = t.id AND ac.subtype IN ('bank', 'credit_card'))
        AND NOT EXISTS (SELECT 1 FROM payment_applications a WHERE a.payment_id = t.id)`,
  );

// Deposits and expenses the bank import recorded for what the new invoices
// and bills ask: each becomes a payment of its document, saved over itself
// so its bank line stays linked. Answers the number rewritten.
export async function linkExistingPayments(): Promise<number> {
  const [documents, payments] = await Promise.all([openDocuments(), unappliedPayments()]);
  let linked = 0;
  for (const { document, payment } of pairDocumentsWithPayments(documents, payments)) {
    if (document.control_account_id === null) continue;
    const rows = await selectRows<{ id: number; account_id: number; amount: number; memo: string | null }>(
      'SELECT id, account_id, amount, memo FROM splits WHERE transaction_id = $1',
      [payment.id],
    );
    const wanted = payment.kind === 'deposit' ? payment.amount : -payment.amount;
    const bank = rows.find((r) => r.amount === wanted);
    if (!bank) continue;
    const header = (await selectRows<{ date: string; reference: string | null; memo: string | null; payee_id: number }>(
      'SELECT date, reference, memo, payee_id FROM transactions WHERE id = $1',
      [payment.id],
    ))[0];
    if (!header) continue;
    await saveTransaction(
      {
        kind: payment.kind === 'deposit' ? 'payment' : 'bill_payment',
        date: header.date,
        reference: header.reference,
        memo: header.memo,
        payeeId: header.payee_id,
        splits: [
          { id: bank.id, accountId: bank.account_id, amount: bank.amount, memo: bank.memo },
          { accountId: document.control_account_id, amount: -bank.amount },
        ],
        applications: [{ invoiceId: document.id, amount: document.open }],
      },
      payment.id,
    );
    linked += 1;
  }
  return linked;
}
