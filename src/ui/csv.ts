// CSV as spreadsheets read it: quoted only where needed, CR LF after every
// row, the last one too.

export type CsvValue = string | number | boolean | null | undefined;

// Spreadsheets take a cell that starts with =, +, -, @, a tab or a carriage
// return for a formula and run it (a payee named =cmd|' /C calc'!A0 would
// start a program). Such a text cell gets a leading apostrophe, which
// spreadsheets read as "this is text" and the import screens take off again
// (readCsv). Numbers never do: an amount such as -12.50 or -3.5% stays a
// number, and dates never start so.
const FORMULA_START = /^[=+\-@\t\r]/;
const NUMBER = /^[-+]?\$?(?=[\d.])\d*(,\d{3})*(\.\d+)?%?$/;

export function guardedCsvText(text: string): string {
  return FORMULA_START.test(text) && !NUMBER.test(text) ? `'${text}` : text;
}

function csvField(value: CsvValue): string {
  const text = value === null || value === undefined ? '' : typeof value === 'string' ? guardedCsvText(value) : String(value);
  return /[",\r\n]/.test(text) ? `"${text.replace(/"/g, '""')}"` : text;
}

export function toCsv(rows: ReadonlyArray<ReadonlyArray<CsvValue>>): string {
  return rows.map((row) => `${row.map(csvField).join(',')}\r\n`).join('');
}

// Cents as a plain decimal for a spreadsheet: -123456 gives -1234.56.
export function centsForCsv(cents: number): string {
  const magnitude = Math.abs(cents);
  const text = `${Math.floor(magnitude / 100)}.${String(magnitude % 100).padStart(2, '0')}`;
  return cents < 0 ? `-${text}` : text;
}

// A name that every platform accepts as a file name.
export function safeFileName(text: string): string {
  return text
    .replace(/[\\/:*?"<>|]+/g, '-')
    .replace(/\s+/g, ' ')
    .trim();
}
