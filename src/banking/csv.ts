// Comma-separated text as the bank-file and payroll-report readers receive
// it: statement exports, spreadsheets converted to CSV, payroll reports; and
// the same with semicolons (as spreadsheets set to a decimal comma save it)
// or tabs (a spreadsheet's "Unicode text" or "Text (tab delimited)").

export type CsvSeparator = ',' | ';' | '\t';

// The first lines are enough to tell the separator.
const SAMPLE_LINES = 50;
const SAMPLE_CHARS = 64 * 1024;

// How many of each separator every non-blank line among the first ones
// holds, outside quotes.
function separatorCounts(text: string): Record<CsvSeparator, number>[] {
  const lines: Record<CsvSeparator, number>[] = [];
  let line = { ',': 0, ';': 0, '\t': 0 };
  let blank = true;
  let quoted = false;
  const end = Math.min(text.length, SAMPLE_CHARS);
  for (let i = 0; i < end && lines.length < SAMPLE_LINES; i++) {
    const ch = text[i];
    if (ch === '"') quoted = !quoted;
    if (quoted) continue;
    if (ch === '\n' || ch === '\r') {
      if (!blank) lines.push(line);
      line = { ',': 0, ';': 0, '\t': 0 };
      blank = true;
    } else if (ch === ',' || ch === ';' || ch === '\t') {
      line[ch] += 1;
    } else if (ch.trim() !== '') {
      blank = false;
    }
  }
  if (!blank) lines.push(line);
  return lines;
}

// The separator that splits the first lines most alike: the most lines with
// the same, non-zero number of them (title rows hold none); a tie goes to the
// one making more fields, then to the comma. A comma inside a tab-separated
// name, or a decimal comma in a semicolon-separated amount, comes and goes
// from line to line and loses.
export function csvSeparator(text: string): CsvSeparator {
  const lines = separatorCounts(text);
  let best: { separator: CsvSeparator; lines: number; fields: number } = { separator: ',', lines: 0, fields: 0 };
  for (const separator of [',', '\t', ';'] as const) {
    const tally = new Map<number, number>();
    for (const counts of lines) if (counts[separator] > 0) tally.set(counts[separator], (tally.get(counts[separator]) ?? 0) + 1);
    for (const [fields, count] of tally) {
      if (count > best.lines || (count === best.lines && fields > best.fields)) best = { separator, lines: count, fields };
    }
  }
  return best.separator;
}

export interface CsvScan {
  rows: string[][];
  // The number (among the rows kept, from 1) of the row whose quote never
  // closed: the rest of the file was swallowed into one cell, so the file
  // was most likely cut short. Null when every quote closed.
  unclosedQuoteRow: number | null;
}

// Rows of cell texts, cells as written (not trimmed). Fields are separated by
// "," (or the semicolon or tab the text is written with, see csvSeparator)
// and rows by LF, CR or CR LF; a double quote starts a quoted part in which
// "" is one quote and a lone quote ends it, so separators inside quotes are
// text. Rows whose cells are all blank are left out.
export function readCsv(text: string): string[][] {
  return scanCsv(text).rows;
}

// A cell that an export guarded against being run as a formula (an
// apostrophe before =, +, -, @, a tab or a carriage return) reads as it was.
const GUARDED = /^'[=+\-@\t\r]/;
const unguarded = (cell: string) => (GUARDED.test(cell) ? cell.slice(1) : cell);

// readCsv, also telling whether a quote was left open at the end.
export function scanCsv(text: string): CsvScan {
  const source = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  const separator = csvSeparator(source);
  const special = new Set([separator, '"', '\n', '\r']);
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  // Whether the row being read has anything in it yet: a trailing line end
  // must not add an empty last row.
  let started = false;
  let quoteOpenedInRow: number | null = null;

  const endRow = () => {
    row.push(unguarded(cell));
    cell = '';
    if (row.some((c) => c.trim() !== '')) rows.push(row);
    row = [];
    started = false;
  };

  let i = 0;
  while (i < source.length) {
    const ch = source[i];
    if (ch === '"') {
      // A quoted part: up to the lone quote that ends it, "" standing for one.
      started = true;
      quoteOpenedInRow = rows.length + 1;
      let j = i + 1;
      for (;;) {
        const close = source.indexOf('"', j);
        if (close < 0) {
          cell += source.slice(j);
          if (started) endRow();
          return { rows, unclosedQuoteRow: quoteOpenedInRow };
        }
        cell += source.slice(j, close);
        if (source[close + 1] !== '"') {
          i = close + 1;
          break;
        }
        cell += '"';
        j = close + 2;
      }
    } else if (ch === separator) {
      row.push(unguarded(cell));
      cell = '';
      started = true;
      i++;
    } else if (ch === '\n' || ch === '\r') {
      i += ch === '\r' && source[i + 1] === '\n' ? 2 : 1;
      endRow();
    } else {
      // Plain text up to the next separator, quote or line end.
      let j = i + 1;
      while (j < source.length && !special.has(source[j])) j++;
      cell += source.slice(i, j);
      started = true;
      i = j;
    }
  }
  if (started) endRow();
  return { rows, unclosedQuoteRow: null };
}
