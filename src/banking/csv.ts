// Comma-separated text as the bank-file and payroll-report readers receive
// it: statement exports, spreadsheets converted to CSV, payroll reports.

// Rows of cell texts, cells as written (not trimmed). Fields are separated by
// "," and rows by LF, CR or CR LF; a double quote starts a quoted part in
// which "" is one quote and a lone quote ends it, so separators inside quotes
// are text. Rows whose cells are all blank are left out.
export function readCsv(text: string): string[][] {
  const source = text.charCodeAt(0) === 0xfeff ? text.slice(1) : text;
  const rows: string[][] = [];
  let row: string[] = [];
  let cell = '';
  let quoted = false;
  // Whether the row being read has anything in it yet: a trailing line end
  // must not add an empty last row.
  let started = false;

  const endCell = () => {
    row.push(cell);
    cell = '';
  };
  const endRow = () => {
    endCell();
    if (row.some((c) => c.trim() !== '')) rows.push(row);
    row = [];
    started = false;
  };

  for (let i = 0; i < source.length; i++) {
    const ch = source[i];
    if (quoted) {
      if (ch !== '"') cell += ch;
      else if (source[i + 1] === '"') {
        cell += '"';
        i++;
      } else quoted = false;
      continue;
    }
    if (ch === '"') {
      quoted = true;
      started = true;
    } else if (ch === ',') {
      endCell();
      started = true;
    } else if (ch === '\n' || ch === '\r') {
      if (ch === '\r' && source[i + 1] === '\n') i++;
      endRow();
    } else {
      cell += ch;
      started = true;
    }
  }
  if (started) endRow();
  return rows;
}
