// What every importer does to find its columns: the header row is looked for
// in the first 15 rows, and header texts are compared lower-cased with
// everything but a to z and 0 to 9 removed.

export const HEADER_ROWS_LOOKED_AT = 15;

export function headerKey(text: string): string {
  return text.toLowerCase().replace(/[^a-z0-9]/g, '');
}

// The first of the first 15 rows for which `columnsOf` finds columns.
export function findHeaderRow<T>(
  rows: readonly (readonly string[])[],
  columnsOf: (row: readonly string[]) => T | null,
): { at: number; found: T } | null {
  const last = Math.min(rows.length, HEADER_ROWS_LOOKED_AT);
  for (let at = 0; at < last; at += 1) {
    const found = columnsOf(rows[at]);
    if (found !== null) return { at, found };
  }
  return null;
}

// Columns found by header texts: the fields are taken in order, each takes
// the first of its texts that finds a cell no earlier field took.
export function claimColumns<F extends string>(
  row: readonly string[],
  texts: Readonly<Record<F, readonly string[]>>,
): Partial<Record<F, number>> {
  const keys = row.map(headerKey);
  const taken = new Set<number>();
  const found: Partial<Record<F, number>> = {};
  for (const field of Object.keys(texts) as F[]) {
    for (const text of texts[field]) {
      const at = keys.findIndex((key, i) => key === text && !taken.has(i));
      if (at >= 0) {
        found[field] = at;
        taken.add(at);
        break;
      }
    }
  }
  return found;
}

// A report's footer: a four-digit year followed later by a time (10:32).
export const REPORT_FOOTER = /\d{4}.*\b\d{1,2}:\d{2}/;

// A row whose cells are all blank.
export const isBlankRow = (row: readonly string[]) => row.every((cell) => cell.trim() === '');
