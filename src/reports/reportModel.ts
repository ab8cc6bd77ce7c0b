// The arithmetic of the general ledger and the aging reports, apart from
// their pages.
import { daysBetween } from '../format';
import type { LedgerLine, OpenDocument } from './queries';
import type { AccountTotal } from './reportData';

export interface GeneralLedgerRow extends LedgerLine {
  debit: number;
  credit: number;
  balance: number;
}

export interface GeneralLedgerSection {
  account: AccountTotal;
  opening: number;
  rows: GeneralLedgerRow[];
  debits: number;
  credits: number;
  closing: number;
}

// Each account's lines with a running balance that reads the way the
// account grows (debits for assets and expenses, credits for the rest).
export function generalLedgerSections(accounts: readonly AccountTotal[], lines: readonly LedgerLine[], showZero: boolean): GeneralLedgerSection[] {
  const byAccount = new Map<number, LedgerLine[]>();
  for (const line of lines) {
    const list = byAccount.get(line.account_id);
    if (list) list.push(line);
    else byAccount.set(line.account_id, [line]);
  }
  const sections: GeneralLedgerSection[] = [];
  for (const account of accounts) {
    const own = byAccount.get(account.id) ?? [];
    if (own.length === 0 && !(showZero && account.balance !== 0)) continue;
    const sign = account.type === 'asset' || account.type === 'expense' ? 1 : -1;
    const opening = account.balance * sign;
    let balance = opening;
    let debits = 0;
    let credits = 0;
    const rows = own.map((line) => {
      balance += line.amount * sign;
      const debit = line.amount > 0 ? line.amount : 0;
      const credit = line.amount < 0 ? -line.amount : 0;
      debits += debit;
      credits += credit;
      return { ...line, debit, credit, balance };
    });
    sections.push({ account, opening, rows, debits, credits, closing: balance });
  }
  return sections;
}

export const AGING_BUCKETS = [
  { id: 'current', label: 'Current' },
  { id: 'd1_30', label: '1–30' },
  { id: 'd31_60', label: '31–60' },
  { id: 'd61_90', label: '61–90' },
  { id: 'over90', label: 'Over 90' },
] as const;

export type AgingBucket = (typeof AGING_BUCKETS)[number]['id'];

export function agingBucket(daysPastDue: number): AgingBucket {
  if (daysPastDue <= 0) return 'current';
  if (daysPastDue <= 30) return 'd1_30';
  if (daysPastDue <= 60) return 'd31_60';
  if (daysPastDue <= 90) return 'd61_90';
  return 'over90';
}

export type BucketAmounts = Record<AgingBucket, number>;

const noBuckets = (): BucketAmounts => ({ current: 0, d1_30: 0, d31_60: 0, d61_90: 0, over90: 0 });

export interface AgedDocument extends OpenDocument {
  open: number;
  daysPastDue: number;
  bucket: AgingBucket;
}

export interface AgingRow {
  partyId: number | null;
  party: string;
  buckets: BucketAmounts;
  total: number;
  documents: AgedDocument[];
}

export interface Aging {
  rows: AgingRow[];
  buckets: BucketAmounts;
  total: number;
}

export function agingRows(documents: readonly OpenDocument[], asOf: string): Aging {
  const parties = new Map<number | null, AgingRow>();
  const buckets = noBuckets();
  let total = 0;
  for (const document of documents) {
    const open = document.total - document.paid;
    if (open === 0 || document.date > asOf) continue;
    const daysPastDue = open < 0 ? 0 : Math.max(0, daysBetween(document.due_date ?? document.date, asOf));
    const bucket = agingBucket(daysPastDue);
    let row = parties.get(document.payee_id);
    if (!row) {
      row = { partyId: document.payee_id, party: document.party ?? '(no name)', buckets: noBuckets(), total: 0, documents: [] };
      parties.set(document.payee_id, row);
    }
    row.documents.push({ ...document, open, daysPastDue, bucket });
    row.buckets[bucket] += open;
    row.total += open;
    buckets[bucket] += open;
    total += open;
  }
  const rows = [...parties.values()].sort((a, b) => b.total - a.total || a.party.localeCompare(b.party));
  for (const row of rows) row.documents.sort((a, b) => b.daysPastDue - a.daysPastDue);
  return { rows, buckets, total };
}
