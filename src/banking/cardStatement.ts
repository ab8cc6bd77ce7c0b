// The text layer of a credit card statement PDF: the statement period, the
// card holders' sections, the transaction lines and the new balance.
import { makeIsoDate } from '../format';
import { readAmount } from './amounts';
import { csvFingerprint } from './descriptions';
import type { ImportedLine, ParseResult } from './types';

const MONTHS = ['jan', 'feb', 'mar', 'apr', 'may', 'jun', 'jul', 'aug', 'sep', 'oct', 'nov', 'dec'];
const MONTH_WORD = '(?:jan|feb|mar|apr|may|jun|jul|aug|sep|oct|nov|dec)[a-z]*';
const monthOf = (word: string) => MONTHS.indexOf(word.slice(0, 3).toLowerCase()) + 1;

// Transaction lines are short; a longer line is no transaction, and the
// patterns below are never run over a whole page's worth of text.
const LONGEST_LINE = 300;

const PERIOD_SEPARATOR = String.raw`\s*(?:-|–|—|to|through)\s*`;
const WORD_PERIOD = new RegExp(
  String.raw`(${MONTH_WORD})\.?\s+(\d{1,2}),?\s+(\d{4})${PERIOD_SEPARATOR}(${MONTH_WORD})\.?\s+(\d{1,2}),?\s+(\d{4})`,
  'i',
);
const NUMBER_PERIOD = new RegExp(String.raw`(\d{1,2})/(\d{1,2})/(\d{4})${PERIOD_SEPARATOR}(\d{1,2})/(\d{1,2})/(\d{4})`, 'i');

// The statement period's last day, or none.
function periodEnd(text: string): string | null {
  for (const line of text.split(/\r\n|\r|\n/)) {
    if (line.length > LONGEST_LINE) continue;
    const words = WORD_PERIOD.exec(line);
    if (words) return makeIsoDate(Number(words[6]), monthOf(words[4]), Number(words[5]));
    const numbers = NUMBER_PERIOD.exec(line);
    if (numbers) return makeIsoDate(Number(numbers[6]), Number(numbers[4]), Number(numbers[5]));
  }
  return null;
}

const DATE = String.raw`(?:${MONTH_WORD}\.?\s+\d{1,2}|\d{1,2}/\d{1,2}(?:/\d{4}|/\d{2})?)`;
const TRANSACTION = new RegExp(
  String.raw`^(${DATE})\s+(?:${DATE}\s+)?(\S.*?)\s+(-)?\$?(\d[\d,]*\.\d{2})(\s*CR|-)?$`,
  'i',
);
const HOLDER = /^(.+?) #(\d{4}):(.*)$/;
const SKIPPED_DESCRIPTION =
  /^(?:total|new balance|previous balance|minimum|payment due|available|credit limit|interest charged|fees charged)/i;
const NEW_BALANCE = /new balance\s*:?\s*\$?\s*(\d[\d,]*\.\d{2})/i;

const titleCase = (text: string) => text.toLowerCase().replace(/(^|\s)(\S)/g, (_, space: string, c: string) => space + c.toUpperCase());

// The date of a transaction line ("Dec 28", "12/28", "12/28/24") in the
// statement's year: a month more than one month after the period's end
// belongs to the year before.
function lineDate(text: string, end: string): string | null {
  const [endYear, endMonth] = end.split('-').map(Number);
  const words = /^([a-z]+)\.?\s+(\d{1,2})$/i.exec(text);
  const numbers = /^(\d{1,2})\/(\d{1,2})(?:\/(\d{2}|\d{4}))?$/.exec(text);
  const month = words ? monthOf(words[1]) : numbers ? Number(numbers[1]) : 0;
  const day = Number(words ? words[2] : numbers ? numbers[2] : 0);
  if (month < 1 || month > 12 || day < 1 || day > 31) return null;
  const written = numbers?.[3];
  const year = written ? (written.length === 2 ? 2000 + Number(written) : Number(written)) : month > endMonth + 1 ? endYear - 1 : endYear;
  return makeIsoDate(year, month, day);
}

export function readCardStatementPdf(text: string, today: string): ParseResult {
  const end = periodEnd(text) ?? today;
  const lines: ImportedLine[] = [];
  const problems: string[] = [];
  const fingerprints = new Map<string, number>();
  let moneyIn = false;
  let holder: string | null = null;

  for (const raw of text.split(/\r\n|\r|\n/)) {
    if (raw.length > LONGEST_LINE) continue;
    const line = raw.replace(/\s+/g, ' ').trim();
    if (line === '') continue;
    const found = TRANSACTION.exec(line);
    if (!found) {
      const owner = HOLDER.exec(line);
      if (owner) {
        holder = `${titleCase(owner[1])} #${owner[2]}`;
        moneyIn = /payment|credit|adjust/i.test(owner[3]);
      } else if (/^(?:payments|credits)/i.test(line)) moneyIn = true;
      else if (/^(?:purchases|transactions|charges)/i.test(line)) moneyIn = false;
      continue;
    }
    const [, dateText, description, minus, digits, after] = found;
    if (SKIPPED_DESCRIPTION.test(description)) continue;
    const date = lineDate(dateText, end);
    const cents = readAmount(digits);
    if (date === null || cents === null) {
      problems.push(`Couldn't read “${line}”`);
      continue;
    }
    // A zero line moves no money and could never be recorded.
    if (cents === 0) continue;
    const positive = moneyIn || minus !== undefined || after !== undefined;
    const amount = positive ? cents : -cents;
    const imported: ImportedLine = { date, amount, description, externalId: csvFingerprint(date, amount, description, fingerprints) };
    if (holder !== null) imported.memo = holder;
    lines.push(imported);
  }

  const owed = NEW_BALANCE.exec(text);
  const balance = owed ? readAmount(owed[1]) : null;
  if (lines.length === 0)
    problems.push(
      /\S/.test(text)
        ? 'No transactions found in this PDF. Download a CSV or OFX from your bank instead.'
        : 'This PDF has no text in it (it may be a scan). Download a CSV or OFX from your bank instead.',
    );
  return { lines, problems, bankBalance: balance === null ? null : { date: end, amount: -balance || 0 } };
}
