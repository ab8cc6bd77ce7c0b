// Open invoices and bills from the old application's A/R or A/P Aging Detail:
// each open line becomes its own invoice (credit memo) or bill (vendor
// credit), and its amount moves out of the control account's opening
// balance so that the control account keeps the same total.
import { readBankDate } from '../banking';
import { selectRows } from '../db';
import { formatMoney } from '../format';
import { replaceTransactions, TRANSACTION_TOTAL_SQL, type AccountRow, type TransactionInput } from '../ledger';
import { runImport } from './importRun';
import { openingEntries, rewrittenEntry } from './openingBalances';
import { cellText, moneyOrZero, plural, reportDate } from './reportRows';
import { payeeKey } from './payeeNames';
import { AccountCodes, PayeeBook, openingEquityForRun, queuePayeesWithRole } from './runAdditions';

export type AgingSide = 'receivable' | 'payable';

export const AGING_SIDES: Readonly<Record<AgingSide, { documents: string; document: string; who: string; control: string; role: 'customer' | 'vendor' }>> = {
  receivable: { documents: 'open invoices', document: 'invoice', who: 'customer', control: 'Accounts Receivable', role: 'customer' },
  payable: { documents: 'open bills', document: 'bill', who: 'vendor', control: 'Accounts Payable', role: 'vendor' },
};

export interface AgingItem {
  date: string;
  dueDate: string | null;
  type: string;
  number: string;
  name: string;
  // Cents, signed as the report shows it.
  open: number;
}

export interface AgingReport {
  side: AgingSide | null;
  asOf: string | null;
  items: AgingItem[];
  total: number;
  cancelled: number;
  missingColumns: boolean;
}

const letters = (cell: string) => cell.toLowerCase().replace(/[^a-z]/g, '');
const OPEN_HEADERS = ['openbalance', 'balancedue', 'amountdue', 'due'];
const NUMBER_HEADERS = ['num', 'number', 'invoicenumber', 'billnumber', 'reference', 'no'];

const isOpenHeader = (cell: string) => {
  const text = cell.trim().toLowerCase();
  return /open balance|balance due|amount due/.test(text) || text.endsWith('due');
};

export function parseAgingDetail(rows: readonly (readonly string[])[]): AgingReport {
  const missing: AgingReport = { side: null, asOf: null, items: [], total: 0, cancelled: 0, missingColumns: true };
  const headerRow = rows
    .slice(0, 15)
    .findIndex((row) => row.some((c) => c.trim().toLowerCase() === 'date') && row.some(isOpenHeader));
  if (headerRow < 0) return missing;
  const header = rows[headerRow].map(letters);
  const first = (names: readonly string[]) => {
    for (const name of names) {
      const at = header.indexOf(name);
      if (at >= 0) return at;
    }
    return -1;
  };
  const date = header.indexOf('date');
  const open = first(OPEN_HEADERS);
  const name = header.findIndex((h) => /customer|vendor|supplier|contact|name/.test(h) && !h.includes('num'));
  const type = first(['transactiontype', 'type']);
  const number = first(NUMBER_HEADERS);
  const due = header.indexOf('duedate');
  if (open < 0 || name < 0) return missing;

  const title = rows.slice(0, headerRow).map((r) => r.join(' ')).join(' ').toLowerCase();
  const whoHeader = header[name];
  const side: AgingSide | null =
    /vendor|supplier/.test(whoHeader) || /a\/p|payable/.test(title)
      ? 'payable'
      : whoHeader.includes('customer') || /a\/r|receivable/.test(title)
        ? 'receivable'
        : null;

  const found: AgingItem[] = [];
  for (const row of rows.slice(headerRow + 1)) {
    const itemDate = readBankDate(cellText(row, date));
    const amount = moneyOrZero(row[open]);
    const who = cellText(row, name);
    if (!itemDate || amount === 0 || who === '') continue;
    found.push({
      date: itemDate,
      dueDate: due < 0 ? null : readBankDate(cellText(row, due)),
      type: cellText(row, type),
      number: cellText(row, number),
      name: who,
      open: amount,
    });
  }
  // A name whose items cancel out owes nothing: its lines stay behind.
  // Names are summed as the payees they become.
  const sums = new Map<string, number>();
  for (const item of found) sums.set(payeeKey(item.name), (sums.get(payeeKey(item.name)) ?? 0) + item.open);
  const items = found.filter((item) => sums.get(payeeKey(item.name)) !== 0);
  return {
    side,
    asOf: reportDate(title),
    items,
    total: items.reduce((sum, item) => sum + item.open, 0),
    cancelled: found.length - items.length,
    missingColumns: false,
  };
}

// --- Planning ----------------------------------------------------------------------

export interface ExistingDocument {
  kind: string;
  payee_id: number | null;
  reference: string | null;
  date: string;
  total: number;
}

// Documents already in the books, keyed as a carried-over item compares:
// kind, payee and reference; or kind, payee, date and total when the item
// has no number.
export class DocumentKeys {
  private readonly keys = new Set<string>();

  constructor(documents: readonly ExistingDocument[]) {
    for (const d of documents) this.add(d.kind, d.payee_id, d.reference, d.date, d.total);
  }

  add(kind: string, payeeId: number | null, reference: string | null, date: string, total: number): void {
    if (reference) this.keys.add(`r|${kind}|${payeeId}|${reference}`);
    this.keys.add(`d|${kind}|${payeeId}|${date}|${total}`);
  }

  has(kind: string, payeeId: number | null, reference: string | null, date: string, total: number): boolean {
    return reference ? this.keys.has(`r|${kind}|${payeeId}|${reference}`) : this.keys.has(`d|${kind}|${payeeId}|${date}|${total}`);
  }
}

export const existingDocuments = () =>
  selectRows<ExistingDocument>(
    `SELECT t.kind, t.payee_id, t.reference, t.date, ${TRANSACTION_TOTAL_SQL} AS total
       FROM transactions t WHERE t.kind IN ('invoice', 'credit_memo', 'bill', 'vendor_credit')`,
  );

export interface PlannedDocuments {
  creates: TransactionInput[];
  skipped: number;
  // The sum of the control account's amounts of the documents to add.
  sum: number;
}

// The documents the items become, leaving out those already in the books.
export function planOpenDocuments(
  items: readonly AgingItem[],
  side: AgingSide,
  payeeOf: (name: string) => number | null,
  existing: DocumentKeys,
  controlId: number,
  equityId: number,
): PlannedDocuments {
  const plan: PlannedDocuments = { creates: [], skipped: 0, sum: 0 };
  let generated = 0;
  for (const item of items) {
    const credit = item.open < 0;
    const kind = side === 'receivable' ? (credit ? 'credit_memo' : 'invoice') : credit ? 'vendor_credit' : 'bill';
    const amount = Math.abs(item.open);
    const payeeId = payeeOf(item.name);
    let reference: string | null = item.number || null;
    if (!reference && kind === 'invoice') reference = `OPEN-${item.date}-${++generated}`;
    // Generated numbers differ from run to run, so an item without a number
    // is known again by its date and total.
    const compared = item.number || null;
    if (existing.has(kind, payeeId, compared, item.date, amount)) {
      plan.skipped += 1;
      continue;
    }
    existing.add(kind, payeeId, compared, item.date, amount);
    const control = side === 'receivable' ? item.open : -item.open;
    plan.sum += control;
    plan.creates.push({
      kind,
      date: item.date,
      dueDate: credit ? null : item.dueDate,
      reference,
      memo: `Carried over: ${[item.type, item.number].filter((t) => t !== '').join(' ')}`.trimEnd(),
      payeeId,
      splits: [
        { accountId: controlId, amount: control },
        { accountId: equityId, amount: -control },
      ],
    });
  }
  return plan;
}

// --- Adding ------------------------------------------------------------------------

export function agingResultText(side: AgingSide, added: number, skipped: number, names: number, adjusted: boolean): string {
  const words = AGING_SIDES[side];
  const already = skipped > 0 ? ` (${skipped} already here)` : '';
  const still = adjusted ? `; ${words.control} still totals the same` : '';
  return `Added ${plural(added, words.document)}${already} for ${plural(names, words.who)}${still}.`;
}

// The payees the items become.
export const agingNameCount = (items: readonly AgingItem[]) => new Set(items.map((i) => payeeKey(i.name))).size;

export function agingPreviewLine(report: AgingReport, side: AgingSide): string {
  const words = AGING_SIDES[side];
  const names = agingNameCount(report.items);
  return `${plural(report.items.length, `open ${words.document}`)} · ${plural(names, words.who)} · ${formatMoney(report.total)}`;
}

// Adds the report's open documents in one run: the payees it names (and the
// roles it gives) are taken back when the documents can't be saved.
export async function addOpenDocuments(report: AgingReport, side: AgingSide, accounts: readonly AccountRow[]): Promise<string> {
  const words = AGING_SIDES[side];
  const controls = accounts.filter((a) => a.subtype === side && a.is_active);
  if (controls.length === 0) throw new Error(`Add an ${words.control} account first.`);
  return runImport(async (run) => {
    const entries = await openingEntries();
    const control = controls.find((a) => entries.has(a.id)) ?? controls[0];
    const entry = entries.get(control.id) ?? null;
    const equityId = await openingEquityForRun(run, accounts, new AccountCodes(accounts));
    const payees = await PayeeBook.load();
    await queuePayeesWithRole(run, payees, report.items.map((i) => i.name), words.role);
    await run.flush();
    const plan = planOpenDocuments(report.items, side, (name) => payees.idOf(name), new DocumentKeys(await existingDocuments()), control.id, equityId);
    const deletes: number[] = [];
    const creates = [...plan.creates];
    const adjusted = entry !== null && plan.sum !== 0;
    if (entry && adjusted) {
      const remaining = entry.amount - plan.sum;
      deletes.push(entry.txnId);
      if (remaining !== 0) creates.push(await rewrittenEntry(entry, control, entry.date, remaining));
    }
    await replaceTransactions(deletes, creates);
    return agingResultText(side, plan.creates.length, plan.skipped, agingNameCount(report.items), adjusted);
  });
}
