// Warns, while a document is being entered, that the same one seems to be in
// the books already: the same number from the same payee, or the same amount
// from the same payee (close in date, for expenses).
import { getDatabase } from '../db';
import { daysBetween, formatDate, formatMoney, today } from '../format';
import { TRANSACTION_TOTAL_SQL } from '../ledger';

export interface CandidateDocument {
  id: number;
  kind: string;
  payee_id: number | null;
  reference: string | null;
  date: string;
  total: number;
}

export interface DocumentBeingEntered {
  kind: string;
  payeeId: number | null;
  reference: string | null;
  date: string;
  total: number | null;
  id: number | null;
}

export interface AlreadyEnteredMatch {
  match: CandidateDocument;
  strength: 'same' | 'maybe';
}

const CHECKED_KINDS = new Set(['invoice', 'credit_memo', 'bill', 'vendor_credit', 'expense']);
const SALES_KINDS = new Set(['invoice', 'credit_memo']);
const KIND_WORDS: Record<string, string> = {
  invoice: 'invoice',
  credit_memo: 'credit memo',
  bill: 'bill',
  vendor_credit: 'vendor credit',
  expense: 'expense',
};

const numberOf = (reference: string | null | undefined) => (reference ?? '').trim().toLowerCase();

// Only the documents that can match are read: those with the same number,
// or from the same payee (whose totals findAlreadyEntered then compares).
// The number is compared trimmed and in any case, as findAlreadyEntered does.
export const ALREADY_ENTERED_SQL = `SELECT t.id, t.kind, t.payee_id, t.reference, t.date, ${TRANSACTION_TOTAL_SQL} AS total
FROM transactions t
WHERE t.kind = $1 AND t.id IS NOT $4
  AND (($2 <> '' AND lower(trim(t.reference)) = $2) OR t.payee_id = $3)`;

export async function documentsLike(document: DocumentBeingEntered): Promise<CandidateDocument[]> {
  const db = await getDatabase();
  return db.select<CandidateDocument>(ALREADY_ENTERED_SQL, [document.kind, numberOf(document.reference), document.payeeId, document.id]);
}

// The candidates for the document, none when they cannot be read: a warning
// that cannot be given must not stop anyone entering a document.
export async function alreadyEnteredCandidates(document: DocumentBeingEntered): Promise<CandidateDocument[]> {
  if (!CHECKED_KINDS.has(document.kind)) return [];
  if (numberOf(document.reference) === '' && document.payeeId == null) return [];
  try {
    return await documentsLike(document);
  } catch {
    return [];
  }
}

export function findAlreadyEntered(document: DocumentBeingEntered, candidates: readonly CandidateDocument[]): AlreadyEnteredMatch[] {
  if (!CHECKED_KINDS.has(document.kind)) return [];
  const sales = SALES_KINDS.has(document.kind);
  const others = candidates.filter((c) => c.kind === document.kind && c.id !== document.id);
  const found = new Map<number, AlreadyEnteredMatch>();
  const number = numberOf(document.reference);
  if (number !== '') {
    for (const c of others) {
      if (numberOf(c.reference) === number && (sales || (document.payeeId != null && c.payee_id === document.payeeId))) {
        found.set(c.id, { match: c, strength: 'same' });
      }
    }
  }
  if (!sales && document.payeeId != null && document.total) {
    for (const c of others) {
      if (found.has(c.id) || c.payee_id !== document.payeeId || c.total !== document.total) continue;
      if (document.kind === 'expense' && Math.abs(daysBetween(c.date, document.date)) > 3) continue;
      found.set(c.id, { match: c, strength: 'maybe' });
    }
  }
  const rank = (m: AlreadyEnteredMatch) => (m.strength === 'same' ? 0 : 1);
  return [...found.values()].sort((a, b) => rank(a) - rank(b) || (a.match.date < b.match.date ? 1 : a.match.date > b.match.date ? -1 : 0));
}

export function describeMatch(match: AlreadyEnteredMatch, payeeName: string | null | undefined, todayDate: string = today()): string {
  const { kind, reference, date, total } = match.match;
  const label = KIND_WORDS[kind] ?? 'document';
  const number = (reference ?? '').trim() ? ` ${(reference ?? '').trim()}` : ' with no number';
  const payee = payeeName ? (SALES_KINDS.has(kind) ? ` for ${payeeName}` : ` from ${payeeName}`) : '';
  const when = date === todayDate ? 'today' : formatDate(date);
  return `${label}${number}${payee}, ${when}, ${formatMoney(total)}`;
}

export interface NoticeLine {
  lead: 'Already entered:' | 'Maybe already entered:';
  text: string;
  match: AlreadyEnteredMatch;
}

// The notice under the form head: the first three matches and how many more.
export function alreadyEnteredNotice(
  matches: readonly AlreadyEnteredMatch[],
  payeeName: (payeeId: number | null) => string | null,
  todayDate: string = today(),
): { lines: NoticeLine[]; more: string | null } {
  const lines = matches.slice(0, 3).map((m) => ({
    lead: m.strength === 'same' ? ('Already entered:' as const) : ('Maybe already entered:' as const),
    text: `${describeMatch(m, payeeName(m.match.payee_id), todayDate)}${m.strength === 'maybe' ? ' (same amount)' : ''}.`,
    match: m,
  }));
  return { lines, more: matches.length > 3 ? `And ${matches.length - 3} more.` : null };
}

// Asked before a new document is saved when the same one is in the books.
export function alreadyEnteredPrompt(
  matches: readonly AlreadyEnteredMatch[],
  payeeName: string | null,
  isNew: boolean,
  todayDate: string = today(),
): string | null {
  const same = matches.find((m) => m.strength === 'same');
  if (!isNew || !same) return null;
  return `This looks already entered: ${describeMatch(same, payeeName, todayDate)}.\n\nSave anyway?`;
}
