// Everything the For review tab shows for an account's waiting lines, read
// once per visit and worked out in one pass: each line's match candidate or
// duplicate, else its suggestion and notes.
import { getDatabase } from '../db';
import { addDays } from '../format';
import { duplicateCandidates, matchCandidates } from './candidates';
import { openDocuments } from './ledgerLink';
import { unmatchedAccountTransactions } from './lineCommands';
import { loadBankLines, type LoadedBankLine } from './lineStore';
import { loadBankRules } from './rules';
import { lastCategoryByPayee, pastAddedLines, Suggester, type Note, type PayrollTaxFacts, type Suggestion, type SuggestionData } from './suggestions';
import type { BankingAccount, BankingPayee, Candidate } from './types';

export interface ReviewData {
  waiting: LoadedBankLine[];
  handled: LoadedBankLine[];
  candidates: Candidate[];
  suggestions: SuggestionData;
}

// Each account's balance over all dates, in one pass.
export const LEDGER_BALANCES_SQL = 'SELECT account_id, SUM(amount) AS balance FROM splits GROUP BY account_id';

// Days around the waiting lines' dates within which a transaction in the
// books can be a line's match, and a handled line its duplicate.
const MATCH_DAYS = 10;
const DUPLICATE_DAYS = 5;

// The account's waiting lines, the handled lines they may repeat and the
// transactions they could be (each read only around the waiting lines'
// dates, so big books are not read whole), and what the suggestions learn
// from, payroll taxes included when the caller can read them.
export async function loadReviewData(
  accountId: number,
  loadPayrollTaxes: () => Promise<PayrollTaxFacts | null> = async () => null,
): Promise<ReviewData> {
  const db = await getDatabase();
  const waiting = await loadBankLines(accountId, ['new']);
  const dates = waiting.map((line) => line.date).sort();
  const around = (days: number) => ({ from: addDays(dates[0], -days), to: addDays(dates[dates.length - 1], days) });
  const [handled, candidates] =
    dates.length === 0
      ? [[], []]
      : await Promise.all([
          loadBankLines(accountId, ['added', 'matched'], around(DUPLICATE_DAYS)),
          unmatchedAccountTransactions(accountId, around(MATCH_DAYS)),
        ]);
  const [accounts, payees, rules, past, lastCategories, invoices, bills, payroll, balances] = await Promise.all([
    db.select<BankingAccount>('SELECT * FROM accounts ORDER BY code IS NULL, code, name COLLATE NOCASE'),
    db.select<BankingPayee>('SELECT id, name, default_account_id FROM payees ORDER BY name COLLATE NOCASE'),
    loadBankRules(),
    pastAddedLines(),
    lastCategoryByPayee(),
    openDocuments('invoices'),
    openDocuments('bills'),
    loadPayrollTaxes(),
    db.select<{ account_id: number; balance: number }>(LEDGER_BALANCES_SQL),
  ]);
  return {
    waiting,
    handled,
    candidates,
    suggestions: {
      accounts, payees, rules, past, lastCategories, invoices, bills, payroll,
      balances: new Map(balances.map((row) => [row.account_id, row.balance])),
    },
  };
}

export interface ReviewLine {
  line: LoadedBankLine;
  candidate: Candidate | null;
  duplicate: LoadedBankLine | null;
  suggestion: Suggestion | null;
  notes: Note[];
}

// The review of every waiting line, in the list's order.
export function reviewLines(data: ReviewData, edits: ReadonlyMap<number, Suggestion> = new Map()): ReviewLine[] {
  const candidates = matchCandidates(data.waiting, data.candidates);
  const duplicates = duplicateCandidates(
    data.waiting.filter((line) => !candidates.has(line.id)),
    data.handled,
    DUPLICATE_DAYS,
  );
  const suggester = new Suggester(data.suggestions);
  return data.waiting.map((line) => {
    const candidate = candidates.get(line.id) ?? null;
    const duplicate = candidate ? null : (duplicates.get(line.id) ?? null);
    if (candidate || duplicate) return { line, candidate, duplicate, suggestion: null, notes: [] };
    const suggestion = suggester.suggestFor(line, edits.get(line.id));
    return { line, candidate, duplicate, suggestion, notes: suggester.notesFor(line, suggestion) };
  });
}
