// The invoice and bill lists held in memory: each document's balance and
// status, the tabs, the search and the figures, and a row's history. Pure,
// so a list of 100,000 documents is read once and filtered as the user types.
import { formatDate, formatMoney } from '../format';
import { documentMatches, matchDocumentSearch } from './documentSearch';
import { documentStatus, type DocumentStatus } from './lines';
import type { DocumentEvent, PaymentOn } from './openDocuments';

export type ListSide = 'customer' | 'vendor';

export interface ListDocument {
  id: number;
  payee_id: number | null;
  payee: string | null;
  number: string | null;
  date: string;
  due_date: string | null;
  memo: string | null;
  total: number;
  paid: number;
  // Invoices: a bank payment made online is clearing.
  payPending?: boolean;
  // Bills: the date of the first payment scheduled for it.
  payDate?: string | null;
}

export interface ListedDocument extends ListDocument {
  balance: number;
  status: DocumentStatus;
  // The texts the search looks in, lower case.
  text: string;
}

export const LIST_TABS = [
  { id: 'all', label: 'All' },
  { id: 'unpaid', label: 'Unpaid' },
  { id: 'overdue', label: 'Overdue' },
  { id: 'paid', label: 'Paid' },
] as const;

export type ListTab = (typeof LIST_TABS)[number]['id'];

const shownDate = (date: string | null) => (date ? formatDate(date) : '');

export function listDocuments(rows: readonly ListDocument[], today: string): ListedDocument[] {
  return rows.map((row) => ({
    ...row,
    balance: row.total - row.paid,
    status: documentStatus(row.total, row.paid, row.due_date, today),
    text: [row.number, row.payee, row.memo, shownDate(row.date), shownDate(row.due_date)].filter(Boolean).join(' ').toLowerCase(),
  }));
}

export function inTab(document: ListedDocument, tab: ListTab): boolean {
  if (tab === 'unpaid') return document.status !== 'paid';
  if (tab === 'overdue') return document.status === 'overdue';
  if (tab === 'paid') return document.status === 'paid';
  return true;
}

export function filterDocuments(documents: readonly ListedDocument[], tab: ListTab, search: string): { tabCount: number; shown: ListedDocument[] } {
  const query = matchDocumentSearch(search);
  const inThisTab = documents.filter((d) => inTab(d, tab));
  return { tabCount: inThisTab.length, shown: inThisTab.filter((d) => documentMatches(query, [d.text], d.total)) };
}

export interface ListFigures {
  unpaid: number;
  unpaidCount: number;
  overdue: number;
  overdueCount: number;
}

export function listFigures(documents: readonly ListedDocument[]): ListFigures {
  const figures: ListFigures = { unpaid: 0, unpaidCount: 0, overdue: 0, overdueCount: 0 };
  for (const d of documents) {
    if (d.status === 'paid') continue;
    figures.unpaid += d.balance;
    figures.unpaidCount += 1;
    if (d.status === 'overdue') {
      figures.overdue += d.balance;
      figures.overdueCount += 1;
    }
  }
  return figures;
}

export interface HistoryLine {
  date: string;
  text: string;
  paymentId: number | null;
}

// A row's events and payments, merged by date.
export function documentHistory(side: ListSide, events: readonly DocumentEvent[], payments: readonly PaymentOn[]): HistoryLine[] {
  const emailed = side === 'customer' ? 'Invoice emailed' : 'Bill emailed';
  const lines: HistoryLine[] = [
    ...events.map((e) => ({
      date: e.at.slice(0, 10),
      text: `${e.kind === 'reminder' ? 'Reminder emailed' : emailed}${e.detail ? ` to ${e.detail}` : ''}`,
      paymentId: null,
    })),
    ...payments.map((p) => ({
      date: p.date,
      text: `${side === 'customer' ? 'Payment received' : 'Paid'}: ${formatMoney(p.amount)}`,
      paymentId: p.payment_id,
    })),
  ];
  return lines.sort((a, b) => (a.date < b.date ? -1 : a.date > b.date ? 1 : 0));
}

export interface ListWords {
  title: string;
  plural: string;
  newLabel: string;
  payLabel: string;
  creditLabel: string;
  party: string;
  placeholder: string;
  noneYet: string;
  notYet: string;
}

export const LIST_WORDS: Readonly<Record<ListSide, ListWords>> = {
  customer: {
    title: 'Invoices',
    plural: 'invoices',
    newLabel: 'New invoice',
    payLabel: 'Receive payment',
    creditLabel: 'New credit memo',
    party: 'Customer',
    placeholder: 'Customer, number, amount, >$100',
    noneYet: 'No invoices yet. Create your first one with New invoice.',
    notYet: 'Not emailed or paid yet.',
  },
  vendor: {
    title: 'Bills',
    plural: 'bills',
    newLabel: 'New bill',
    payLabel: 'Pay bills',
    creditLabel: 'New vendor credit',
    party: 'Vendor',
    placeholder: 'Vendor, number, amount, >$100',
    noneYet: 'No bills yet. Enter one with New bill.',
    notYet: 'Not paid yet.',
  },
};

export function emptyListText(side: ListSide, anyDocuments: boolean, search: string): string {
  const words = LIST_WORDS[side];
  if (!anyDocuments) return words.noneYet;
  if (search.trim() !== '') return `No ${words.plural} here match “${search.trim()}”.`;
  return `No ${words.plural} here.`;
}
