// A new invoice offers the customer's open quotes: use one's lines, or only
// link it so that saving the invoice marks it invoiced.
import { useState } from 'react';
import { formatDate, formatMoney, today } from '../format';
import { ESTIMATE_STATUS_LABELS, openQuotesOf, openQuotesText, type EstimateNaming } from '../sales';
import { Dialog, useQuery } from '../ui';

export type QuoteUse = 'replace' | 'add' | 'link';

export interface OpenQuotesProps {
  customer: { id: number; name: string };
  naming: EstimateNaming;
  // Whether the form already has lines with text (then "Use it" asks first).
  hasLines: boolean;
  onDismiss: () => void;
  onUse: (estimateId: number, use: QuoteUse) => void;
}

export function OpenQuotes({ customer, naming, hasLines, onDismiss, onUse }: OpenQuotesProps) {
  const state = useQuery(() => openQuotesOf(customer.id, today()), [customer.id]);
  const [asking, setAsking] = useState<number | null>(null);
  if (state.status !== 'ok' || state.data.length === 0) return null;
  const quotes = state.data;
  const lower = naming.name.toLowerCase();
  return (
    <div className="notice open-quotes">
      <p>
        {openQuotesText(customer.name, naming, quotes.map((q) => q.shown))}{' '}
        <button type="button" className="link-button" onClick={onDismiss}>
          Dismiss
        </button>
      </p>
      <table className="data-table">
        <tbody>
          {quotes.map((q) => (
            <tr key={q.id}>
              <td>{q.number}</td>
              <td>
                <span className={`badge estimate-${q.shown}`}>{ESTIMATE_STATUS_LABELS[q.shown]}</span>
              </td>
              <td>{formatDate(q.date)}</td>
              <td className="num">{formatMoney(q.total)}</td>
              <td>
                <button type="button" className="link-button" onClick={() => (hasLines ? setAsking(q.id) : onUse(q.id, 'replace'))}>
                  Use it
                </button>{' '}
                <button
                  type="button"
                  className="link-button"
                  title={`Keep your lines; mark the ${lower} invoiced by this invoice`}
                  onClick={() => onUse(q.id, 'link')}
                >
                  Link only
                </button>
              </td>
            </tr>
          ))}
        </tbody>
      </table>
      {asking !== null && (
        <Dialog open onClose={() => setAsking(null)} className="dialog">
          <h2 className="dialog-title">{`Use this ${lower}'s lines?`}</h2>
          <div className="dialog-buttons">
            <button type="button" className="secondary" onClick={() => setAsking(null)}>
              Cancel
            </button>
            {(['add', 'replace'] as const).map((use) => (
              <button
                key={use}
                type="button"
                className={use === 'replace' ? 'primary' : 'secondary'}
                onClick={() => {
                  setAsking(null);
                  onUse(asking, use);
                }}
              >
                {use === 'replace' ? 'Replace my lines' : 'Add its lines'}
              </button>
            ))}
          </div>
        </Dialog>
      )}
    </div>
  );
}
