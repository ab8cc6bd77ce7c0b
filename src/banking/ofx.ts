// OFX statements (also QFX and QBO, which are OFX), in the SGML form without
// closing tags as well as the XML form.
import { readOfxAmount } from './amounts';
import { readBankDate } from './bankDate';
import { csvFingerprint } from './descriptions';
import type { DatedAmount, ImportedLine, ParseResult } from './types';

const ENTITIES: Readonly<Record<string, string>> = {
  '&amp;': '&',
  '&lt;': '<',
  '&gt;': '>',
  '&apos;': "'",
  '&quot;': '"',
};

function decodeEntities(text: string): string {
  return text.replace(/&(?:amp|lt|gt|apos|quot);/g, (entity) => ENTITIES[entity]);
}

// A stretch of the file, with its lower-cased copy for finding tags.
interface Block {
  text: string;
  lower: string;
}

// The value of a tag in a block: the text after its first <TAG> up to the next
// "<" or line break, trimmed; empty counts as absent.
function tagValue(block: Block, tag: string): string | null {
  const open = `<${tag}>`;
  const at = block.lower.indexOf(open);
  if (at < 0) return null;
  const start = at + open.length;
  let end = start;
  while (end < block.text.length && !'<\r\n'.includes(block.text[end])) end++;
  const value = decodeEntities(block.text.slice(start, end).trim());
  return value === '' ? null : value;
}

function blockAt(text: string, lower: string, start: number, end: number): Block {
  return { text: text.slice(start, end), lower: lower.slice(start, end) };
}

// Finds the next occurrence of a tag at or after a position. Blocks are read
// front to back, so each tag is searched for only once past every point: the
// file is scanned a bounded number of times however many blocks it holds.
class TagFinder {
  // -2 before the first search, -1 once the tag has no later occurrence.
  private at = -2;

  constructor(
    private readonly lower: string,
    private readonly tag: string,
  ) {}

  from(position: number): number {
    if (this.at !== -1 && this.at < position) this.at = this.lower.indexOf(this.tag, position);
    return this.at;
  }
}

// Where a block that starts before `from` ends: the first of the closing tags
// at or after it, or -1 when none follows.
function blockEnd(closers: readonly TagFinder[], from: number): number {
  let end = -1;
  for (const closer of closers) {
    const at = closer.from(from);
    if (at >= 0 && (end < 0 || at < end)) end = at;
  }
  return end;
}

// Lower case for finding tags, letter for letter: full lower-casing can
// change the length of the text and so the places found in it.
function asciiLower(text: string): string {
  return text.replace(/[A-Z]+/g, (letters) => letters.toLowerCase());
}

const TRANSACTION_CLOSERS = ['</stmttrn>', '<stmttrn>', '</banktranlist>'];
const BALANCE_CLOSERS = ['</ledgerbal>', '<availbal>', '</stmtrs>', '</ccstmtrs>'];

const findersOf = (lower: string, tags: readonly string[]) => tags.map((tag) => new TagFinder(lower, tag));

function readBalance(text: string, lower: string): DatedAmount | null {
  const start = lower.indexOf('<ledgerbal>');
  if (start < 0) return null;
  const end = blockEnd(findersOf(lower, BALANCE_CLOSERS), start + 1);
  const block = blockAt(text, lower, start, end < 0 ? text.length : end);
  const amountText = tagValue(block, 'balamt');
  const dateText = tagValue(block, 'dtasof');
  const amount = amountText === null ? null : readOfxAmount(amountText);
  const date = dateText === null ? null : readBankDate(dateText);
  return amount === null || date === null ? null : { date, amount };
}

// Reads every <STMTTRN> block. A block runs to the next closing tag, the next
// block or the end of the transaction list, so files without closing tags are
// read too; a block with none of these after it means the file was cut short,
// and then nothing of it is read.
export function readOfx(text: string): ParseResult {
  const lower = asciiLower(text);
  const closers = findersOf(lower, TRANSACTION_CLOSERS);
  const lines: ImportedLine[] = [];
  const problems: string[] = [];
  const fingerprints = new Map<string, number>();
  // Where each bank id was first read, so a repeated one is read once.
  const firstWithId = new Map<string, number>();
  let k = 0;
  for (let start = lower.indexOf('<stmttrn>'); start >= 0; ) {
    k++;
    const end = blockEnd(closers, start + 1);
    if (end < 0) {
      return {
        lines: [],
        problems: [`This file ends in the middle of transaction ${k}, so it looks cut short. Nothing was read from it; download it again from your bank.`],
        bankBalance: null,
      };
    }
    const block = blockAt(text, lower, start, end);
    start = closers[1].from(end);

    const dateText = tagValue(block, 'dtposted');
    const amountText = tagValue(block, 'trnamt');
    const date = dateText === null ? null : readBankDate(dateText);
    const amount = amountText === null ? null : readOfxAmount(amountText);
    if (date === null || amount === null) {
      problems.push(`Transaction ${k}: missing date or amount.`);
      continue;
    }
    // A zero transaction (some banks list holds and notices so) moves no
    // money and could never be recorded.
    if (amount === 0) continue;
    const name = tagValue(block, 'name') ?? tagValue(block, 'payee');
    const memo = tagValue(block, 'memo');
    const description = name ?? memo ?? tagValue(block, 'trntype') ?? 'Bank transaction';
    const fitId = tagValue(block, 'fitid');
    if (fitId !== null) {
      const earlier = firstWithId.get(fitId);
      if (earlier !== undefined) {
        problems.push(`Transaction ${k} has the same bank id as transaction ${earlier}, so it was read once.`);
        continue;
      }
      firstWithId.set(fitId, k);
    }
    const line: ImportedLine = {
      date,
      amount,
      description,
      externalId: fitId !== null ? `ofx:${fitId}` : csvFingerprint(date, amount, description, fingerprints),
    };
    if (memo !== null && memo !== description) line.memo = memo;
    const checkNumber = tagValue(block, 'checknum');
    if (checkNumber !== null) line.checkNumber = checkNumber;
    lines.push(line);
  }
  if (k === 0) problems.push('No transactions found in this file.');
  return { lines, problems, bankBalance: readBalance(text, lower) };
}
