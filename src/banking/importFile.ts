// Importing a statement file, less its dialog: how a chosen file is read,
// what the preview says, the import itself with the bank's balance, and the
// checks of the opening balance and the books against the bank afterwards.
import { addDays, formatDate, formatMoney } from '../format';
import { booksBalanceWithWaiting } from './balanceCheck';
import { readCardStatementPdf } from './cardStatement';
import { detectCsvColumns, readCsvFile, readCsvLines, type CsvMapping } from './csvLines';
import { firstBankLineDate, importBankLines } from './lineStore';
import { readOfx } from './ofx';
import type { DatedAmount, ImportedLine, ParseResult } from './types';

export type ChosenFile =
  | { name: string; kind: 'ofx' | 'pdf'; parsed: ParseResult }
  | { name: string; kind: 'csv'; rows: string[][]; mapping: CsvMapping; problem: string | null };

const looksLikeOfx = (text: string) => /<ofx>|ofxheader/i.test(text.slice(0, 2000));

// Reads a chosen file by its name and text; fails with "That file is empty."
// for a CSV without rows.
export function readChosenFile(name: string, text: string, today: string, liability = false): ChosenFile {
  const lower = name.toLowerCase();
  if (lower.endsWith('.pdf')) return { name, kind: 'pdf', parsed: readCardStatementPdf(text, today) };
  if (/\.(?:ofx|qfx|qbo)$/.test(lower) || looksLikeOfx(text)) return { name, kind: 'ofx', parsed: readOfx(text) };
  const file = readCsvFile(text);
  if (file.problem === null && file.rows.length === 0) throw 'That file is empty.';
  const mapping = detectCsvColumns(file.rows);
  // A file with a transaction type column comes from a bookkeeping
  // application, which shows what is owed on a card as positive.
  if (mapping.type !== undefined) mapping.flipSign = liability;
  return { name, kind: 'csv', rows: file.rows, mapping, problem: file.problem };
}

export function fileLines(file: ChosenFile): ParseResult {
  if (file.kind !== 'csv') return file.parsed;
  if (file.problem !== null) return { lines: [], problems: [file.problem], bankBalance: null, balanceBefore: null };
  return readCsvLines(file.rows, file.mapping);
}

export interface Preview {
  // The lines the import would store, and the result they came with.
  lines: ImportedLine[];
  result: ParseResult;
  early: number;
  heading: string;
  shown: ImportedLine[];
  problems: string[];
  // "Everything in this file is from before your start date …", or the hint.
  note: string;
}

const transactionsWord = (n: number) => `${n} ${n === 1 ? 'transaction' : 'transactions'}`;

const MONEY_OUT_NOTE = 'Money out shows in parentheses.';

// What the preview shows, with lines before the books' start date left out
// unless the user includes them (the balance before the file goes too). Only
// a CSV has a choice of how amounts are read, so only its note points at it.
export function previewOf(parsed: ParseResult, booksStart: string | null, includeEarly: boolean, kind: ChosenFile['kind']): Preview {
  const early = booksStart ? parsed.lines.filter((l) => l.date < booksStart).length : 0;
  const keep = early === 0 || includeEarly;
  const lines = keep ? parsed.lines : parsed.lines.filter((l) => l.date >= (booksStart as string));
  const result: ParseResult = keep ? parsed : { ...parsed, lines, balanceBefore: null };
  let heading = `Preview: ${transactionsWord(lines.length)}`;
  if (early > 0 && booksStart)
    heading += includeEarly
      ? `, ${early} from before your start date (${formatDate(booksStart)}) included`
      : `, ${early} before your start date (${formatDate(booksStart)}) left out`;
  if (parsed.problems.length > 0) heading += `, ${parsed.problems.length} unreadable`;
  const allEarly = booksStart !== null && parsed.lines.length > 0 && early === parsed.lines.length && !includeEarly;
  const note = allEarly
    ? `Everything in this file is from before your start date (${formatDate(booksStart as string)}), so it's already part of your opening balances. Nothing to import: export this account again from ${formatDate(booksStart as string)} on.`
    : kind === 'csv'
      ? `${MONEY_OUT_NOTE} If it's backwards, change how amounts are read above.`
      : MONEY_OUT_NOTE;
  return { lines, result, early, heading, shown: lines.slice(0, 6), problems: parsed.problems.slice(0, 3), note };
}

export function importMessage(added: number, skipped: number): string {
  return `Imported ${added} new ${added === 1 ? 'line' : 'lines'}${skipped > 0 ? `; skipped ${skipped} already imported` : ''}.`;
}

export interface OpeningEntry {
  txnId: number;
  date: string;
  amount: number;
}

export interface OpeningIssue {
  kind: 'overlap' | 'gap';
  text: string;
  move: DatedAmount | null;
}

const shown = (cents: number) => formatMoney(Math.abs(cents));

// Whether the file and the account's opening balance overlap (lines counted
// twice) or leave a gap (lines missing between them). `booksBefore` is the
// books' balance the day before the file's stated starting balance: when the
// two agree, whatever happened in between is in the books already.
export function openingBalanceIssue(
  opening: OpeningEntry | null,
  lines: readonly ImportedLine[],
  balanceBefore: DatedAmount | null | undefined,
  storedBefore: boolean,
  booksBefore: number | null = null,
): OpeningIssue | null {
  if (!opening || lines.length === 0) return null;
  const first = lines.reduce((min, l) => (l.date < min ? l.date : min), lines[0].date);
  const openingDate = formatDate(opening.date);
  if (first <= opening.date) {
    const counted = lines.filter((l) => l.date <= opening.date).reduce((s, l) => s + l.amount, 0);
    const move = { date: addDays(first, -1), amount: opening.amount - counted };
    return {
      kind: 'overlap',
      move,
      text: `This file goes back to ${formatDate(first)}, before your opening balance on ${openingDate}, so those transactions would be counted twice. Move the opening balance to ${formatDate(move.date)} (${shown(move.amount)}) and your balance on ${openingDate} stays as you entered it.`,
    };
  }
  const gapDays = Math.round((Date.parse(first) - Date.parse(opening.date)) / 86_400_000);
  if (storedBefore || gapDays <= 7) return null;
  if (balanceBefore && booksBefore === balanceBefore.amount) return null;
  const start = `Your opening balance is on ${openingDate}, but this file starts ${formatDate(first)}. Anything in between is missing, so Wendrosil's balance won't match the bank's. `;
  if (balanceBefore) {
    const move = { date: addDays(balanceBefore.date, -1), amount: balanceBefore.amount };
    return {
      kind: 'gap',
      move,
      text: `${start}Import an earlier file, or move the opening balance to ${formatDate(move.date)} using the bank's balance from this file (${shown(move.amount)}).`,
    };
  }
  return {
    kind: 'gap',
    move: null,
    text: `${start}Import an earlier file, or change the opening balance to the bank's balance on ${formatDate(addDays(first, -1))}.`,
  };
}

// The comparison of the books (once the imported lines are added) with the
// bank's balance. A liability's amounts are shown as owed.
export function balanceComparison(books: number, bank: DatedAmount, liability: boolean): string {
  const show = (cents: number) => formatMoney(liability ? -cents : cents, false);
  if (books === bank.amount) return `✓ Matches your bank: ${show(bank.amount)} on ${formatDate(bank.date)}, once the imported lines are added.`;
  return `Your bank says ${show(bank.amount)} on ${formatDate(bank.date)}; Wendrosil will show ${show(books)} once the imported lines are added, off by ${formatMoney(Math.abs(books - bank.amount))}. That's usually a transaction missing from the file, one entered twice, or an opening balance that's off. Reconciling will find it.`;
}

export interface ImportOutcome {
  accountId: number;
  message: string;
  issue: OpeningIssue | null;
  comparison: string | null;
}

// The import: refuses without an account or lines; reads the opening
// balance and the earliest stored line before storing anything; stores the
// lines and the bank's balance in one write; then checks the opening balance
// and, when that finds nothing, the books against the bank.
export async function importFile(
  accountId: number | null,
  preview: Pick<Preview, 'lines' | 'result'>,
  fileName: string,
  context: { liability: boolean; findOpeningEntry: (accountId: number) => Promise<OpeningEntry | null> },
): Promise<ImportOutcome> {
  if (accountId === null) throw 'Choose the account this file is for.';
  if (preview.lines.length === 0) throw "There's nothing to import from this file.";
  const opening = await context.findOpeningEntry(accountId);
  const firstStored = await firstBankLineDate(accountId);
  const bank = preview.result.bankBalance;
  const counts = await importBankLines(accountId, preview.lines, fileName, bank ? { ...bank, source: 'file' } : null);
  const message = importMessage(counts.added, counts.skipped);
  const first = preview.lines.reduce((min, l) => (l.date < min ? l.date : min), preview.lines[0].date);
  const before = preview.result.balanceBefore;
  const booksBefore = before ? await booksBalanceWithWaiting(accountId, addDays(before.date, -1)) : null;
  const issue = openingBalanceIssue(opening, preview.lines, before, firstStored !== null && firstStored < first, booksBefore);
  const comparison = !issue && bank ? balanceComparison(await booksBalanceWithWaiting(accountId, bank.date), bank, context.liability) : null;
  return { accountId, message, issue, comparison };
}
