// Sortable column headers: the first click sorts by the column (numbers
// largest first, text A to Z), the second reverses, the third returns to the
// report's own order. Empty values always go last.
import { useMemo, useState } from 'react';

type SortValue = string | number | null | undefined;

export interface SortState<T> {
  column: string | null;
  descending: boolean;
  rows: T[];
  onSort: (column: string, numeric: boolean) => void;
}

const collator = new Intl.Collator('en', { numeric: true, sensitivity: 'base' });

const isEmpty = (value: SortValue) => value === null || value === undefined || value === '';

export function compareSortValues(a: SortValue, b: SortValue): number {
  if (isEmpty(a) || isEmpty(b)) return 0;
  if (typeof a === 'number' && typeof b === 'number') return a - b;
  return collator.compare(String(a), String(b));
}

export function sortRows<T>(rows: readonly T[], value: (row: T, column: string) => SortValue, column: string, descending: boolean): T[] {
  return [...rows].sort((x, y) => {
    const a = value(x, column);
    const b = value(y, column);
    // Empty values go last whichever the direction.
    if (isEmpty(a) !== isEmpty(b)) return isEmpty(a) ? 1 : -1;
    const order = compareSortValues(a, b);
    return descending ? -order : order;
  });
}

export function useSort<T>(rows: readonly T[], value: (row: T, column: string) => SortValue): SortState<T> {
  const [sort, setSort] = useState<{ column: string | null; descending: boolean; clicks: number }>({ column: null, descending: false, clicks: 0 });
  const sorted = useMemo(
    () => (sort.column === null ? [...rows] : sortRows(rows, value, sort.column, sort.descending)),
    [rows, sort.column, sort.descending],
  );
  return {
    column: sort.column,
    descending: sort.descending,
    rows: sorted,
    onSort: (column, numeric) =>
      setSort((current) => {
        if (current.column !== column) return { column, descending: numeric, clicks: 1 };
        if (current.clicks === 1) return { column, descending: !current.descending, clicks: 2 };
        return { column: null, descending: false, clicks: 0 };
      }),
  };
}

export function SortHeader<T>({ column, label, sort, numeric = false }: { column: string; label: string; sort: SortState<T>; numeric?: boolean }) {
  const active = sort.column === column;
  return (
    <th className={numeric ? 'amount-cell' : undefined} aria-sort={active ? (sort.descending ? 'descending' : 'ascending') : undefined}>
      <button type="button" className="sort-header link-button" onClick={() => sort.onSort(column, numeric)}>
        {label}
        {active && <span aria-hidden="true">{sort.descending ? ' ↓' : ' ↑'}</span>}
      </button>
    </th>
  );
}

// The header of a sortable table: a label column, then numeric columns.
export function SortHeaderRow<T>({ label, columns, sort }: { label: string; columns: readonly { id: string; label: string }[]; sort: SortState<T> }) {
  return (
    <thead>
      <tr>
        <SortHeader column="label" label={label} sort={sort} />
        {columns.map((c) => (
          <SortHeader key={c.id} column={c.id} label={c.label} sort={sort} numeric />
        ))}
      </tr>
    </thead>
  );
}
