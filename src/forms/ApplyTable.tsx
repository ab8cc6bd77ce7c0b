import type { ReactNode } from 'react';
import { formatDate, formatMoney } from '../format';
import type { useApplyRows } from './applyRows';

export interface ApplyTableProps {
  apply: ReturnType<typeof useApplyRows>;
  rowErrors: readonly (string | null)[];
  headers: { document: string; total: string; open: string; amount: string };
  showDue: boolean;
  tickLabel: (number: string) => string;
  amountLabel: (number: string) => string;
  // The header box that ticks or unticks every row, when offered.
  allLabel?: string;
  footer: ReactNode;
}

// The open documents a payment or refund can apply to, each ticked or given
// an amount; a row in error is marked and carries its error as its tooltip.
export function ApplyTable({ apply, rowErrors, headers, showDue, tickLabel, amountLabel, allLabel, footer }: ApplyTableProps) {
  return (
    <table className="apply-table">
      <thead>
        <tr>
          <th>
            {allLabel && (
              <input
                type="checkbox"
                aria-label={allLabel}
                title={allLabel}
                checked={apply.rows.every((r) => r.selected)}
                onChange={(e) => apply.tickAll(e.target.checked)}
              />
            )}
          </th>
          <th>{headers.document}</th>
          <th>Date</th>
          {showDue && <th>Due</th>}
          <th className="num">{headers.total}</th>
          <th className="num">{headers.open}</th>
          <th className="num">{headers.amount}</th>
        </tr>
      </thead>
      <tbody>
        {apply.rows.map((row, index) => (
          <tr key={row.invoiceId} className={rowErrors[index] ? 'has-error' : undefined} title={rowErrors[index] ?? undefined}>
            <td>
              <input type="checkbox" aria-label={tickLabel(row.number)} checked={row.selected} onChange={(e) => apply.tick(index, e.target.checked)} />
            </td>
            <td>{row.number}</td>
            <td>{formatDate(row.date)}</td>
            {showDue && <td>{row.dueDate ? formatDate(row.dueDate) : ''}</td>}
            <td className="num">{formatMoney(row.total)}</td>
            <td className="num">{formatMoney(row.open)}</td>
            <td className="num">
              <input
                inputMode="decimal"
                placeholder="0.00"
                aria-label={amountLabel(row.number)}
                value={row.amount}
                onChange={(e) => apply.type(index, e.target.value)}
              />
            </td>
          </tr>
        ))}
      </tbody>
      <tfoot>{footer}</tfoot>
    </table>
  );
}
