// What the Print checks dialog decides: the accounts and rows it offers, the
// numbers the printed checks will carry, the question it asks afterwards, and
// which checks take their numbers from the answer. Nothing is numbered before
// the user says the checks printed right.
import { formatMoney } from '../format';
import { checksWaiting, checkToPrint, nextCheckNumber, nextCheckNumberFor, numberChecks, type CheckNumber, type WaitingCheck } from './checks';

export const FIRST_NUMBER_TEXT = 'Enter the number printed on the first check in the printer.';
export const NOTHING_FOR_ONE_TEXT = 'Only expenses, bill payments and paychecks paid from a bank account print as checks.';
export const NOTHING_QUEUED_TEXT =
  'No checks are waiting to print. Tick Print later when you pay by check (Pay bills, an expense or a payroll), and they wait here.';

export function checkCount(n: number): string {
  return n === 1 ? '1 check' : `${n} checks`;
}

function waits(n: number): string {
  return n === 1 ? 'waits' : 'wait';
}

export async function checksToOffer(only: number | null): Promise<WaitingCheck[]> {
  if (only === null) return checksWaiting();
  const one = await checkToPrint(only);
  return one ? [one] : [];
}

// The bank accounts that have rows, in the order their rows come.
export function accountsWithChecks(rows: WaitingCheck[]): number[] {
  return [...new Set(rows.map((row) => row.account_id))];
}

// The first number proposed: a single check's own all-digit reference, else
// the account's next number (nothing when that cannot be read).
export async function proposedFirstNumber(accountId: number, only: WaitingCheck | null): Promise<string> {
  const own = only?.reference?.trim() ?? '';
  if (only && /^\d+$/.test(own)) return own;
  try {
    return await nextCheckNumberFor(accountId);
  } catch {
    return '';
  }
}

// The number of each check in printing order, or the refusal of the typed
// first number.
export function numbersForPrinting(first: string, ids: number[]): CheckNumber[] | string {
  const typed = first.trim();
  if (!/^\d{1,12}$/.test(typed)) return FIRST_NUMBER_TEXT;
  return ids.map((id, k) => ({ id, number: nextCheckNumber(typed, k) }));
}

export function printJobTitle(numbers: CheckNumber[]): string {
  if (numbers.length === 1) return `Check ${numbers[0].number}`;
  return `Checks ${numbers[0].number}–${numbers[numbers.length - 1].number}`;
}

export function printedQuestion(numbers: CheckNumber[], payeeOf: (id: number) => string): string {
  if (numbers.length === 1) return `Did check ${numbers[0].number} to ${payeeOf(numbers[0].id)} print correctly?`;
  return `Did all ${numbers.length} checks (${numbers[0].number}–${numbers[numbers.length - 1].number}) print correctly?`;
}

export function waitingBanner(rows: WaitingCheck[]): string | null {
  if (rows.length === 0) return null;
  const total = rows.reduce((sum, row) => sum + row.amount, 0);
  return `${checkCount(rows.length)}${rows.length === 1 ? ' is' : ' are'} waiting to print ($${formatMoney(total)}).`;
}

// The answer: every check printed (firstFailed null), or the index of the
// first check that did not, whose number and those after it are not used.
// Answers the closing sentence, or null when a single reprint numbered
// nothing.
export async function confirmPrinted(numbers: CheckNumber[], firstFailed: number | null, queue: boolean): Promise<string | null> {
  const printed = firstFailed === null ? numbers : numbers.slice(0, firstFailed);
  const left = numbers.length - printed.length;
  if (printed.length > 0) await numberChecks(printed);
  return printedMessage(printed, left, queue);
}

export function printedMessage(printed: CheckNumber[], left: number, queue: boolean): string | null {
  const still = left > 0 ? ` ${checkCount(left)} still ${waits(left)} to print.` : '';
  if (printed.length === 0) return queue ? `Nothing was numbered.${still}` : null;
  const range = printed.length === 1 ? printed[0].number : `${printed[0].number}–${printed[printed.length - 1].number}`;
  return `Printed ${checkCount(printed.length)} (${range}).${still}`;
}
