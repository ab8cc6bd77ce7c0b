// The Banking page's loads and actions, less its screen: what the page and
// the chosen account's tab read, and what each button of a line, of the
// selection and of the import does, each answering the sentence to show.
// Every action is one write; the files chosen on a line go with it.
import { formatDate } from '../format';
import { changeTransactionDates, deleteTransaction, loadPayees } from '../ledger';
import { unmatchBankLine } from '../ui';
import { matchTargets } from './candidates';
import { deleteBankLines, excludeBankLine, excludeBankLines, matchBankLine, matchBankLines, mergeBankLine, transactionsOfBankLines } from './lineCommands';
import { lastUndoableImport, loadBankLines, undoBankImport, type LoadedBankLine, type UndoableImport } from './lineStore';
import { countOf, loadBankingPage, undoneImportMessage, type BankingTab } from './pageData';
import { autoAddByRules, recordBankLine, type RecordContext } from './recording';
import { loadReviewData, type ReviewData, type ReviewLine } from './review';
import type { PayrollTaxFacts, Suggestion } from './suggestions';

export async function loadPage() {
  const [page, payees] = await Promise.all([loadBankingPage(), loadPayees()]);
  return { ...page, payees };
}

// The chosen tab's lines; For review also reads what the lines are matched
// and suggested against, and the import that can still be undone.
export async function loadLines(accountId: number | null, tab: BankingTab, payrollTaxes?: () => Promise<PayrollTaxFacts | null>) {
  if (accountId === null) return { review: null, lines: [] as LoadedBankLine[], lastImport: null };
  if (tab === 'review') {
    const [review, lastImport] = await Promise.all([loadReviewData(accountId, payrollTaxes), lastUndoableImport(accountId)]);
    return { review, lines: review.waiting, lastImport };
  }
  return { review: null, lines: await loadBankLines(accountId, tab === 'added' ? ['added', 'matched'] : ['excluded']), lastImport: null };
}

export const suggestionOf = (item: ReviewLine): Suggestion => item.suggestion ?? { payeeName: '', categoryId: null };

// Add: the line recorded as its suggestion says, with its files.
export async function addLine(item: ReviewLine, context: RecordContext): Promise<string> {
  const s = suggestionOf(item);
  if (s.categoryId === null) throw `Choose a category for “${item.line.description}” first.`;
  await recordBankLine(item.line, { payeeName: s.payeeName, categoryId: s.categoryId, memo: s.memo ?? s.rule?.memo ?? null }, context, s.files ?? []);
  return `Added ${item.line.description}.`;
}

// Match: the line (or the pair it makes with another) to what it matches.
export async function matchLine(item: ReviewLine, files: readonly string[]): Promise<string> {
  const candidate = item.candidate;
  if (!candidate) throw 'That line has nothing to match.';
  if (candidate.lines) {
    await matchBankLines(candidate.lines, [candidate.transactionId], files);
    return `Matched 2 lines to ${candidate.label}.`;
  }
  await matchBankLine(item.line.id, matchTargets(candidate), files);
  return `Matched ${item.line.description}.`;
}

export async function mergeLine(item: ReviewLine): Promise<string> {
  const other = item.duplicate;
  if (!other) throw 'That line repeats nothing in your books.';
  await mergeBankLine(item.line.id, other.id);
  return `Merged with ${other.linked || other.description}.`;
}

export async function excludeLine(item: ReviewLine): Promise<string> {
  await excludeBankLine(item.line.id);
  return `Excluded ${item.line.description}.`;
}

// Sends handled lines back to review: a line recorded as a new transaction
// takes that transaction out of the books; a matched one is unmatched.
export async function sendBack(list: readonly LoadedBankLine[]): Promise<string> {
  for (const line of list) {
    if (line.status === 'added' && line.transaction_id !== null) await deleteTransaction(line.transaction_id);
    else await unmatchBankLine(line.id);
  }
  return `${countOf(list.length, 'line')} back in For review.`;
}

export async function unmatchLine(line: LoadedBankLine): Promise<string> {
  await unmatchBankLine(line.id);
  return 'Sent back to review.';
}

export async function removeAddedLine(line: LoadedBankLine): Promise<string> {
  await deleteTransaction(line.transaction_id as number);
  return `“${line.description}” is back in For review.`;
}

export const excludeLines = async (ids: number[]) => `Excluded ${countOf(await excludeBankLines(ids), 'line')}.`;
export const deleteLines = async (ids: number[]) => `Deleted ${countOf(await deleteBankLines(ids), 'line')}.`;

export async function moveLinesTo(ids: number[], date: string): Promise<string> {
  const transactions = await transactionsOfBankLines(ids);
  await changeTransactionDates(transactions, date);
  return `Moved ${countOf(transactions.length, 'transaction')} to ${formatDate(date)}.`;
}

export async function undoImport(lastImport: UndoableImport): Promise<string> {
  const { removed, kept } = await undoBankImport(lastImport.id);
  return undoneImportMessage(removed, kept);
}

// After an import: the lines the rules add automatically. Answers the
// import's sentence with theirs, and a failure of that second step apart:
// the import itself is stored either way.
export async function afterImport(accountId: number, message: string, context: RecordContext): Promise<{ text: string; failure: unknown }> {
  try {
    const added = await autoAddByRules(accountId, context);
    return { text: added > 0 ? `${message} ${added} added automatically by rules.` : message, failure: null };
  } catch (failure) {
    return { text: message, failure };
  }
}

// The documents a line's suggestion pays, ticked when Find a match opens.
export function documentsPaidBy(review: ReviewData | null, item: ReviewLine): number[] {
  if (!review) return [];
  const suggestion = suggestionOf(item);
  const documents = item.line.amount > 0 ? review.suggestions.invoices : review.suggestions.bills;
  const payee = suggestion.payeeName.trim().toLowerCase();
  return documents.filter((d) => (d.payee ?? '').toLowerCase() === payee && item.notes.some((n) => d.number && n.text.includes(d.number))).map((d) => d.id);
}
