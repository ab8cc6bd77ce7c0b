// Everything the For review tab shows for an account's waiting lines, read
// once per visit and worked out in one pass: each line's match candidate or
// duplicate, else its suggestion and notes.
import { getDatabase } from '../db';
import { linesInBooks, loadMatchData, type MatchData } from './inBooks';
import { openDocuments } from './ledgerLink';
import type { LoadedBankLine } from './lineStore';
import { loadBankRules } from './rules';
import { lastCategoryByPayee, pastAddedLines, Suggester, type Note, type PayrollTaxFacts, type Suggestion, type SuggestionData } from './suggestions';
import type { BankingAccount, BankingPayee, Candidate } from './types';

export interface ReviewData extends MatchData {
  suggestions: SuggestionData;
}

// Each account's balance over all dates, in one pass.
export const LEDGER_BALANCES_SQL = 'SELECT account_id, SUM(amount) AS balance FROM splits GROUP BY account_id';

// The account's waiting lines with what they may already be in the books
// (inBooks.ts), and what the suggestions learn from, payroll taxes included
// when the caller can read them.
export async function loadReviewData(
  accountId: number,
  loadPayrollTaxes: () => Promise<PayrollTaxFacts | null> = async () => null,
): Promise<ReviewData> {
  const db = await getDatabase();
  const { waiting, handled, candidates } = await loadMatchData(accountId);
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
  const { candidates, duplicates } = linesInBooks(data);
  const suggester = new Suggester(data.suggestions);
  return data.waiting.map((line) => {
    const candidate = candidates.get(line.id) ?? null;
    const duplicate = candidate ? null : (duplicates.get(line.id) ?? null);
    if (candidate || duplicate) return { line, candidate, duplicate, suggestion: null, notes: [] };
    const suggestion = suggester.suggestFor(line, edits.get(line.id));
    return { line, candidate, duplicate, suggestion, notes: suggester.notesFor(line, suggestion) };
  });
}
