// Which waiting lines stand for something already in the books: a line the
// For review tab offers to match (to a transaction entered by hand) or to
// merge (with a line handled earlier from another source). Adding such a
// line records nothing new, so the balance checks must not count it on top
// of the transaction it repeats.
import { addDays } from '../format';
import { duplicateCandidates, matchCandidates } from './candidates';
import { unmatchedAccountTransactions } from './lineCommands';
import { loadBankLines, type LoadedBankLine } from './lineStore';
import type { Candidate } from './types';

export interface MatchData {
  waiting: LoadedBankLine[];
  handled: LoadedBankLine[];
  candidates: Candidate[];
}

// Days around the waiting lines' dates within which a transaction in the
// books can be a line's match, and a handled line its duplicate.
export const MATCH_DAYS = 10;
export const DUPLICATE_DAYS = 5;

// The account's waiting lines, the handled lines they may repeat and the
// transactions they could be: each read only around the waiting lines'
// dates, so big books are not read whole.
export async function loadMatchData(accountId: number): Promise<MatchData> {
  const waiting = await loadBankLines(accountId, ['new']);
  if (waiting.length === 0) return { waiting, handled: [], candidates: [] };
  const dates = waiting.map((line) => line.date).sort();
  const around = (days: number) => ({ from: addDays(dates[0], -days), to: addDays(dates[dates.length - 1], days) });
  const [handled, candidates] = await Promise.all([
    loadBankLines(accountId, ['added', 'matched'], around(DUPLICATE_DAYS)),
    unmatchedAccountTransactions(accountId, around(MATCH_DAYS)),
  ]);
  return { waiting, handled, candidates };
}

export interface InBooks {
  // Waiting line id → the transaction (or pair, or group) it is.
  candidates: Map<number, Candidate>;
  // Waiting line id → the handled line it repeats; only for lines without a
  // candidate.
  duplicates: Map<number, LoadedBankLine>;
}

export function linesInBooks(data: MatchData): InBooks {
  const candidates = matchCandidates(data.waiting, data.candidates);
  const duplicates = duplicateCandidates(
    data.waiting.filter((line) => !candidates.has(line.id)),
    data.handled,
    DUPLICATE_DAYS,
  );
  return { candidates, duplicates };
}

// The waiting lines that adding would not change the books by.
export function waitingInBooks(data: MatchData): LoadedBankLine[] {
  const { candidates, duplicates } = linesInBooks(data);
  return data.waiting.filter((line) => candidates.has(line.id) || duplicates.has(line.id));
}
