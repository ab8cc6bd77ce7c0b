import { useEffect, useState } from 'react';
import { formatDate, formatMoney, parseMoney } from '../format';
import { creditApplications, tickCreditRow, type CreditRow } from '../purchases';

// An open document as the credit being edited sees it: `open` already counts
// what this credit applies to it, so the credit can apply that much again.
export interface CreditTarget {
  id: number;
  number: string | null;
  date: string;
  due_date: string | null;
  open: number;
  applied_here: number;
}

export type LoadCreditTargets = (partyId: number, creditId: number | null) => Promise<CreditTarget[]>;

// The rows of a credit's applications, read again when the party or the
// credit changes; no loader (not a credit) means no rows.
export function useCreditRows(load: LoadCreditTargets | null, partyId: number | null, creditId: number | null) {
  const [rows, setRows] = useState<CreditRow[]>([]);
  useEffect(() => {
    let live = true;
    setRows([]);
    if (load === null || partyId === null) return;
    load(partyId, creditId)
      .then((docs) => {
        if (!live) return;
        setRows(
          docs.map((d) => ({
            invoiceId: d.id,
            number: d.number?.trim() || formatDate(d.date),
            dueDate: d.due_date,
            open: d.open,
            amount: d.applied_here > 0 ? formatMoney(d.applied_here, false) : '',
          })),
        );
      })
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [load, partyId, creditId]);
  return [rows, setRows] as const;
}

export interface CreditApplyTableProps {
  document: 'bill' | 'invoice';
  rows: CreditRow[];
  total: number;
  refunded?: number;
  onChange: (rows: CreditRow[]) => void;
  emptyText: string;
  help?: React.ReactNode;
}

// A credit's applications to the party's open documents: ticking a row
// applies as much of the credit as is left, up to what the document owes.
export function CreditApplyTable({ document, rows, total, refunded = 0, onChange, emptyText, help }: CreditApplyTableProps) {
  const { applied, available } = creditApplications(rows, total, refunded);
  const Noun = document === 'bill' ? 'Bill' : 'Invoice';
  const heading = `Apply to open ${document}s`;
  if (rows.length === 0) return <p className="notice">{emptyText}</p>;
  const setAmount = (invoiceId: number, amount: string) => onChange(rows.map((r) => (r.invoiceId === invoiceId ? { ...r, amount } : r)));
  return (
    <section aria-label={heading}>
      <h3>
        {heading} {help}
      </h3>
      <table className="data-table apply-table">
        <thead>
          <tr>
            <th aria-label="Apply" />
            <th>{document === 'bill' ? 'Bill no.' : Noun}</th>
            <th>Due</th>
            <th className="num">Balance</th>
            <th className="num">Apply</th>
          </tr>
        </thead>
        <tbody>
          {rows.map((row) => (
            <tr key={row.invoiceId}>
              <td>
                <input
                  type="checkbox"
                  aria-label={`Apply to ${document} ${row.number}`}
                  checked={row.amount.trim() !== ''}
                  onChange={(e) => onChange(tickCreditRow(rows, row.invoiceId, e.target.checked, total, refunded))}
                />
              </td>
              <td>{row.number}</td>
              <td>{row.dueDate ? formatDate(row.dueDate) : ''}</td>
              <td className="num">{formatMoney(row.open)}</td>
              <td className="num">
                <input
                  aria-label={`Apply amount ${row.number}`}
                  inputMode="decimal"
                  placeholder="0.00"
                  value={row.amount}
                  onChange={(e) => setAmount(row.invoiceId, e.target.value)}
                  onBlur={() => {
                    const cents = parseMoney(row.amount);
                    if (cents !== null) setAmount(row.invoiceId, formatMoney(cents, false));
                  }}
                />
              </td>
            </tr>
          ))}
        </tbody>
        <tfoot>
          <tr>
            <td colSpan={4}>Applied · left of the credit</td>
            <td className="num">{`${formatMoney(applied)} · ${formatMoney(available)}`}</td>
          </tr>
        </tfoot>
      </table>
    </section>
  );
}
