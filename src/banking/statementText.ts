// What the text of a bank or card statement says about itself: its ending
// date, its ending and beginning balances and the account's last digits.
import { readAmount } from './amounts';
import { readBankDate } from './bankDate';

export interface StatementReading {
  endingDate: string | null;
  endingBalance: number | null;
  beginningBalance: number | null;
  accountLast4: string | null;
}

// Statement lines are short; longer ones are skipped, so no pattern here
// runs over a whole page's worth of text.
const LONGEST_LINE = 300;

const AMOUNT_TEXT = String.raw`(-)?\$?(\d{1,3}(?:,\d{3})+|\d+)\.\d{2}(\s*CR|-)?`;
const EXACT_AMOUNT = new RegExp(`^${AMOUNT_TEXT}$`, 'i');
const AMOUNT_IN_TEXT = new RegExp(String.raw`(?:^|[\s(])${AMOUNT_TEXT}(?=$|[\s)])`, 'i');

// An amount with its sign: a "-" before it, or "CR" or "-" after it, makes
// it negative.
function amountOf(match: RegExpExecArray): number | null {
  const digits = match[0].replace(/[^\d.]/g, '');
  const cents = readAmount(digits);
  if (cents === null) return null;
  return match[1] !== undefined || match[3] !== undefined ? -cents || 0 : cents;
}

const MONTH = String.raw`(?:jan|feb|mar|apr|may|jun|jul|aug|sep|sept|oct|nov|dec)[a-z]*\.?`;
const DATE_TEXT = new RegExp(
  String.raw`\b(?:\d{4}-\d{1,2}-\d{1,2}|\d{1,2}/\d{1,2}/(?:\d{4}|\d{2})|${MONTH}\s+\d{1,2},?\s+\d{4})\b`,
  'gi',
);

function datesIn(text: string): string[] {
  const dates: string[] = [];
  for (const match of text.matchAll(DATE_TEXT)) {
    const date = readBankDate(match[0].replace(/^(sept)/i, 'sep').replace(/,/g, ''));
    if (date !== null) dates.push(date);
  }
  return dates;
}

const pieces = (text: string) => text.trim().split(/\s{2,}/).filter((piece) => piece !== '');
const NOT_COUNTED_WORDS = new Set(['as', 'of', 'on', 'the']);

// True when the piece holds a word that ends the search for an amount on its
// line: two or more letters, not a date and not as, of, on or the.
function holdsWord(piece: string): boolean {
  const withoutDates = piece.replace(DATE_TEXT, ' ');
  return (withoutDates.match(/[a-z]{2,}/gi) ?? []).some((word) => !NOT_COUNTED_WORDS.has(word.toLowerCase()));
}

// The amount a label gives: on the label's own line after it, else in the
// same column of the next line; the first labelled line that has one.
function labelledAmount(lines: readonly string[], label: RegExp): number | null {
  for (let i = 0; i < lines.length; i++) {
    const found = label.exec(lines[i]);
    if (!found) continue;
    for (const piece of pieces(lines[i].slice(found.index + found[0].length))) {
      const amount = AMOUNT_IN_TEXT.exec(piece);
      if (amount) {
        const value = amountOf(amount);
        if (value !== null) return value;
      }
      if (holdsWord(piece)) break;
    }
    const next = lines[i + 1];
    if (next === undefined) continue;
    const here = pieces(lines[i]);
    const column = pieces(lines[i].slice(0, found.index)).length;
    const below = pieces(next);
    const shifted = Math.max(0, column - Math.max(0, here.length - below.length));
    const exact = below[shifted] === undefined ? null : EXACT_AMOUNT.exec(below[shifted]);
    if (exact) {
      const value = amountOf(exact);
      if (value !== null) return value;
    }
  }
  return null;
}

const PERIOD_WORDS = String.raw`(?:\s+(?:period|statement|month|cycle))?`;
const ENDING_BALANCE = new RegExp(
  String.raw`(?<!\b(?:last|previous|prior)${PERIOD_WORDS}\s+)\b(?:ending|closing|new|statement)\s+balance`,
  'i',
);
// "Balance as of" or "balance on" counts only when a date follows it.
const ENDING_BALANCE_ON = new RegExp(
  String.raw`(?<!\b(?:beginning|opening|previous|starting|prior)\s+)\bbalance\s+(?:as\s+of|on)(?=\s*${DATE_TEXT.source})`,
  'i',
);
const BEGINNING_BALANCE = new RegExp(
  String.raw`\b(?:(?:beginning|opening|previous|starting|prior|last statement)\s+balance|(?:previous|prior|last)\s+(?:period|statement|month|cycle)\s+(?:ending|closing)\s+balance|balance\s+(?:forward|last statement|brought forward))`,
  'i',
);
const ENDING_DATE_LABEL = /closing date|statement date|ending date|statement period|period ending|through|(?<!\b(?:beginning|opening|previous|starting|prior)\s+)balance\s+(?:on|as of)/i;
const PERIOD_LINE = /period|statement|\bto\b|through|-|–/i;

function endingDate(lines: readonly string[]): string | null {
  for (const line of lines) {
    const label = ENDING_DATE_LABEL.exec(line);
    if (!label) continue;
    const dates = datesIn(line.slice(label.index));
    if (dates.length > 0) return dates[dates.length - 1];
  }
  for (const line of lines) {
    const dates = datesIn(line);
    if (dates.length >= 2 && PERIOD_LINE.test(line)) return dates.reduce((a, b) => (b > a ? b : a));
  }
  return null;
}

function accountDigits(lines: readonly string[]): string | null {
  for (const line of lines) {
    const masked = /(?:[x*•]{2,}|\.\.\.)\s*(\d{4})(?!\d)/i.exec(line);
    if (masked) return masked[1];
  }
  for (const line of lines) {
    const named = /\b(?:account|acct|card)\b[^\d$]{0,25}(\d[\d -]*\d)/i.exec(line);
    const digits = named ? named[1].replace(/\D/g, '') : '';
    if (digits.length >= 4) return digits.slice(-4);
  }
  return null;
}

export function readStatementText(text: string): StatementReading {
  const lines = text
    .split(/\r\n|\r|\n/)
    .filter((line) => line.length <= LONGEST_LINE)
    .map((line) => line.trim())
    .filter((line) => line !== '');
  return {
    endingDate: endingDate(lines),
    endingBalance: labelledAmount(lines, ENDING_BALANCE) ?? labelledAmount(lines, ENDING_BALANCE_ON),
    beginningBalance: labelledAmount(lines, BEGINNING_BALANCE),
    accountLast4: accountDigits(lines),
  };
}
