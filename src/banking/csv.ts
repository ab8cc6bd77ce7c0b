// Comma-separated text as the bank-file and payroll-report readers receive
// it: statement exports, spreadsheets converted to CSV, payroll reports.

const SPECIAL = new Set([',', '"', '\n', '\r']);

export interface CsvScan {
  rows: string[][];
  // The number (among the rows kept, from 1) of the row whose quote never
  // closed: the rest of the file was swallowed into one cell, so the file
  // was most likely cut short. Null when every quote closed.
  unclosedQuoteRow: number | null;
}

// Rows of cell texts, cells as written (not trimmed). Fields are separated by
// "," and rows by LF, CR or CR LF; a double quote starts a quoted part in
// which "" is one quote and a lone quote ends it, so separators inside quotes
// are text. Rows whose cells are all blank are left out.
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
    } else if (ch === ',') {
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
      while (j < source.length && !SPECIAL.has(source[j])) j++;
      cell += source.slice(i, j);
      started = true;
      i = j;
    }
  }
  if (started) endRow();
  return { rows, unclosedQuoteRow: null };
}
