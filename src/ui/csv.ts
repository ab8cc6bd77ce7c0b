// CSV as spreadsheets read it: quoted only where needed, CR LF after every
// row, the last one too.

export type CsvValue = string | number | boolean | null | undefined;

function csvField(value: CsvValue): string {
  const text = value === null || value === undefined ? '' : String(value);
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
