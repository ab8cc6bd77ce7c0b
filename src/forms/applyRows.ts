import { useEffect, useState } from 'react';
import { formatMoney } from '../format';
import { errorText } from '../shell';
import type { AllocationRow } from '../sales';

export interface ApplyRow extends AllocationRow {
  date: string;
  dueDate: string | null;
  total: number;
}

// Ticking a row fills in what is open on it; unticking empties it; typing an
// amount ticks the row, and clearing it unticks it.
export function tickRow(row: ApplyRow, on: boolean): ApplyRow {
  if (!on) return { ...row, selected: false, amount: '' };
  return { ...row, selected: true, amount: row.amount.trim() === '' ? formatMoney(row.open, false) : row.amount };
}

export function typeRowAmount(row: ApplyRow, text: string): ApplyRow {
  return { ...row, amount: text, selected: text.trim() !== '' };
}

// The open documents of the chosen party as rows, read again whenever the
// party changes; `loaded` counts finished loads so a form can take its clean
// point from there.
export function useApplyRows(partyId: number | null, load: (partyId: number) => Promise<ApplyRow[]>) {
  const [rows, setRows] = useState<ApplyRow[]>([]);
  const [loading, setLoading] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [loaded, setLoaded] = useState(0);

  useEffect(() => {
    let live = true;
    setError(null);
    if (partyId === null) {
      setRows([]);
      setLoading(false);
      return undefined;
    }
    setLoading(true);
    load(partyId).then(
      (answer) => {
        if (!live) return;
        setRows(answer);
        setLoading(false);
        setLoaded((n) => n + 1);
      },
      (e: unknown) => {
        if (!live) return;
        setError(errorText(e));
        setLoading(false);
      },
    );
    return () => {
      live = false;
    };
    // The loader is fixed for the form's life.
  }, [partyId]);

  const update = (index: number, change: (row: ApplyRow) => ApplyRow) =>
    setRows((current) => current.map((row, i) => (i === index ? change(row) : row)));

  return {
    rows,
    loading,
    error,
    loaded,
    tick: (index: number, on: boolean) => update(index, (row) => tickRow(row, on)),
    type: (index: number, text: string) => update(index, (row) => typeRowAmount(row, text)),
    tickAll: (on: boolean) => setRows((current) => current.map((row) => tickRow(row, on))),
  };
}

// What a snapshot of the rows needs: the ticked ones and their amounts.
export const selectedRows = (rows: readonly ApplyRow[]) => rows.filter((r) => r.selected).map((r) => [r.invoiceId, r.amount]);
