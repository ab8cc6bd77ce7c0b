// A seed-mutation run over the statement readers: hand-written statements
// are cut, spliced, repeated and sprinkled with tags and odd characters, and
// every reading must keep the readers' promises. Used by a short test run and
// by the longer `make fuzz`.
import { readCardStatementPdf } from './cardStatement';
import { detectCsvColumns, readCsvFile, readCsvLines } from './csvLines';
import { readOfx } from './ofx';
import { readStatementText } from './statementText';
import type { ParseResult } from './types';

export const READER_SEEDS: Readonly<Record<string, readonly string[]>> = {
  ofx: [
    'OFXHEADER:100\nDATA:OFXSGML\n\n<OFX><BANKMSGSRSV1><STMTTRNRS><STMTRS><BANKTRANLIST>\n' +
      '<STMTTRN>\n<TRNTYPE>DEBIT\n<DTPOSTED>20250105120000[-5:EST]\n<TRNAMT>-12,50\n<FITID>A&amp;B\n<NAME>CORNER CAFE\n<MEMO>POS 1234\n' +
      '<STMTTRN>\n<TRNTYPE>CHECK\n<DTPOSTED>20250106\n<TRNAMT>-200.00\n<FITID>2\n<CHECKNUM>1204\n' +
      '</BANKTRANLIST>\n<LEDGERBAL><BALAMT>1500.25<DTASOF>20250131\n</STMTRS></OFX>',
    '<?xml version="1.0"?><OFX><CREDITCARDMSGSRSV1><CCSTMTRS><BANKTRANLIST>' +
      '<STMTTRN><TRNTYPE>FEE</TRNTYPE><DTPOSTED>20250102</DTPOSTED><TRNAMT>-3.00</TRNAMT><FITID>f1</FITID><NAME>Fee &lt;late&gt;</NAME></STMTTRN>' +
      '<STMTTRN><DTPOSTED>20250103</DTPOSTED><TRNAMT>4.00</TRNAMT><PAYEE>Ann</PAYEE></STMTTRN>' +
      '</BANKTRANLIST><LEDGERBAL><BALAMT>-7.00</BALAMT><DTASOF>20250131</DTASOF></LEDGERBAL></CCSTMTRS></OFX>',
  ],
  csv: [
    'First Bank\nDate,Description,Amount,Running Balance\n01/05/2025,"POS 1234 CORNER CAFE, DENVER",-12.50,987.50\n1/6/25,PAYROLL,"1,000.00","1,987.50"\nTotal,,988.50,\n',
    'Transaction Date,Posted Date,Description,Debit,Credit\n2025-01-01,2025-01-02,COFFEE,4.50,\n5-Jan-25,6-Jan-25,REFUND,,10.00\n',
    'Date,Transaction Type,Num,Name,Memo/Description,Split,Amount,Balance\n01/31/2025,Payroll Check,,Ann Lee,,,-900.00,100.00\n01/20/2025,Sales Tax Payment,,State,"said ""hi""",,(50.00),1000.00\n',
    '\uFEFFDate,Description,Charges,Payments\nJanuary 5, 2025,STORE,25.00,\n1/6/25,THANK YOU,,100.00\n',
  ],
  pdf: [
    'Opening/Closing Date Dec 16, 2024 - Jan 15, 2025\nPayments and Other Credits\nJan 02 PAYMENT THANK YOU 500.00\nANN LEE #4821: Transactions\n' +
      'Dec 28 Dec 29 STORE 12.00\n12/30 RETURNED ITEM 5.00 CR\nJan 3 CAFE $1,004.50\nTotal fees charged 0.00\nNew Balance: $1,234.56\n',
  ],
  statement: [
    'Statement Period: 03/01/2025 - 03/31/2025\nAccount number ending in xxxx4821\nPrevious Balance    Payments    New Balance\n$900.00    $100.00    $1,234.56\n',
    'Balance as of March 31, 2025   $2,000.00 CR\nBeginning balance  1,000.00\nCard Number: 4000 1234 5678 9010\n',
  ],
};

const FRAGMENTS = [
  '<STMTTRN>', '</STMTTRN>', '</BANKTRANLIST>', '<LEDGERBAL>', '<TRNAMT>', '<DTPOSTED>', '<FITID>', '&amp;', '&', '"', '""', ',', '\n', '\r',
  '\r\n', ' ', '  ', '#', '$', '-', '(', ')', 'CR', '9999999999999999', '1e308', '0.001', '2025-02-30', '12/31/99', '31-Dec-24', 'Total',
  'Balance', 'New Balance', 'xxxx', '\u0000', '\uFFFD', 'İ', 'ß', '\uD800', '9*9*9', '.', '..', 'Jan 5', '1/5', '#1234:',
];

// A small seeded generator, so a failing case can be run again.
export function randomSource(seed: number): () => number {
  let state = seed >>> 0 || 1;
  return () => {
    state ^= state << 13;
    state ^= state >>> 17;
    state ^= state << 5;
    return (state >>> 0) / 4294967296;
  };
}

export function mutate(text: string, random: () => number, others: readonly string[]): string {
  const at = () => Math.floor(random() * (text.length + 1));
  const pick = <T>(list: readonly T[]) => list[Math.floor(random() * list.length)];
  let out = text;
  for (let step = 1 + Math.floor(random() * 4); step > 0; step--) {
    const i = at();
    const j = Math.min(out.length, i + Math.floor(random() * 40));
    switch (Math.floor(random() * 7)) {
      case 0: out = out.slice(0, i); break; // cut short
      case 1: out = out.slice(0, i) + out.slice(j); break; // drop a stretch
      case 2: out = out.slice(0, i) + pick(FRAGMENTS) + out.slice(i); break;
      case 3: out = out.slice(0, i) + out.slice(i, j).repeat(2 + Math.floor(random() * 3)) + out.slice(j); break;
      case 4: out = out.slice(0, i) + String.fromCharCode(Math.floor(random() * 0x3000)) + out.slice(i + 1); break;
      case 5: { const other = pick(others); const k = Math.floor(random() * other.length); out = out.slice(0, i) + other.slice(k, k + 80) + out.slice(j); break; }
      default: out = out.slice(0, i) + out.slice(i, j).toUpperCase() + out.slice(j);
    }
  }
  return out;
}

export type ReaderName = keyof typeof READER_SEEDS;

// The reading of one input by a reader, in the shape its callers use.
export function runReader(reader: ReaderName, text: string): ParseResult | ReturnType<typeof readStatementText> {
  switch (reader) {
    case 'ofx': return readOfx(text);
    case 'pdf': return readCardStatementPdf(text, '2025-06-15');
    case 'statement': return readStatementText(text);
    default: {
      const file = readCsvFile(text);
      if (file.problem !== null) return { lines: [], problems: [file.problem], bankBalance: null };
      return readCsvLines(file.rows, detectCsvColumns(file.rows));
    }
  }
}

const isIsoDate = (value: unknown) => {
  if (typeof value !== 'string' || !/^\d{4}-\d{2}-\d{2}$/.test(value)) return false;
  const [y, m, d] = value.split('-').map(Number);
  const day = new Date(Date.UTC(y, m - 1, d));
  return day.getUTCFullYear() === y && day.getUTCMonth() === m - 1 && day.getUTCDate() === d;
};
const isCents = (value: unknown) => Number.isSafeInteger(value) && !Object.is(value, -0);
const isDatedAmount = (value: unknown) =>
  value === null || value === undefined || (isIsoDate((value as { date: unknown }).date) && isCents((value as { amount: unknown }).amount));

// What is wrong with a reading, or null: lines with real ISO dates and
// safe-integer amounts, externalIds unique within the file, balances of the
// same kind, problems as sentences.
export function brokenPromise(reader: ReaderName, result: ReturnType<typeof runReader>): string | null {
  if (reader === 'statement') {
    const reading = result as ReturnType<typeof readStatementText>;
    if (reading.endingDate !== null && !isIsoDate(reading.endingDate)) return `ending date ${reading.endingDate}`;
    for (const amount of [reading.endingBalance, reading.beginningBalance])
      if (amount !== null && !isCents(amount)) return `balance ${amount}`;
    if (reading.accountLast4 !== null && !/^\d{4}$/.test(reading.accountLast4)) return `digits ${reading.accountLast4}`;
    return null;
  }
  const parsed = result as ParseResult;
  const ids = new Set<string>();
  for (const line of parsed.lines) {
    if (!isIsoDate(line.date)) return `line date ${line.date}`;
    if (!isCents(line.amount) || line.amount === 0) return `line amount ${line.amount}`;
    if (typeof line.description !== 'string' || line.description === '') return 'empty description';
    if (ids.has(line.externalId)) return `repeated externalId ${line.externalId}`;
    ids.add(line.externalId);
  }
  if (!isDatedAmount(parsed.bankBalance) || !isDatedAmount(parsed.balanceBefore)) return 'balance';
  if (parsed.problems.some((p) => typeof p !== 'string' || p === '')) return 'empty problem';
  return null;
}

export interface FuzzFinding {
  reader: ReaderName;
  input: string;
  problem: string;
}

export interface FuzzReport {
  executions: number;
  findings: FuzzFinding[];
  // The slowest reading, in milliseconds per megabyte of input (inputs of
  // at least 64 KB only, so timer granularity doesn't dominate).
  slowestMsPerMb: number;
}

// Mutates the seeds of every reader until `budgetMs` has passed or `maxRuns`
// inputs were read; with `bigInputs`, also reads each reader's seeds grown
// to about a megabyte.
export function fuzzReaders({ seed = 1, budgetMs = 1000, maxRuns = Infinity, bigInputs = false } = {}): FuzzReport {
  const random = randomSource(seed);
  const readers = Object.keys(READER_SEEDS) as ReaderName[];
  const everySeed = readers.flatMap((r) => READER_SEEDS[r]);
  const report: FuzzReport = { executions: 0, findings: [], slowestMsPerMb: 0 };
  const read = (reader: ReaderName, input: string) => {
    const started = performance.now();
    let problem: string | null;
    try {
      problem = brokenPromise(reader, runReader(reader, input));
    } catch (e) {
      problem = `threw ${String(e)}`;
    }
    const took = performance.now() - started;
    if (input.length >= 65536) report.slowestMsPerMb = Math.max(report.slowestMsPerMb, took / (input.length / 1_048_576));
    report.executions++;
    if (problem !== null) report.findings.push({ reader, input, problem });
  };
  if (bigInputs)
    for (const reader of readers)
      for (const text of READER_SEEDS[reader]) {
        const big = text.repeat(Math.ceil(1_048_576 / text.length));
        read(reader, big);
        read(reader, mutate(big, random, everySeed));
        read(reader, big.replace(/\n/g, ' '));
      }
  const stop = performance.now() + budgetMs;
  while (report.executions < maxRuns && performance.now() < stop) {
    const reader = readers[report.executions % readers.length];
    const seeds = READER_SEEDS[reader];
    read(reader, mutate(seeds[Math.floor(random() * seeds.length)], random, everySeed));
  }
  return report;
}
