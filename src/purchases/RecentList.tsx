import { formatDate, formatMoney } from '../format';
import { recentOfKind } from '../ledger';
import { useQuery } from '../ui';
import '../ui/screens.css';

interface RecentColumns {
  title: string;
  payee: string | null;
  account: string | null;
  category: string | null;
}

export const RECENT_COLUMNS: Readonly<Record<string, RecentColumns>> = {
  expense: { title: 'Recent expenses', payee: 'Payee', account: 'Paid from', category: 'Category' },
  deposit: { title: 'Recent deposits', payee: 'Received from', account: 'Deposited to', category: 'Category' },
  card_credit: { title: 'Recent credit card credits', payee: 'Received from', account: 'Card', category: 'Category' },
  transfer: { title: 'Recent transfers', payee: null, account: 'From', category: 'To' },
  invoice: { title: 'Recent invoices', payee: 'Customer', account: null, category: 'Income' },
  credit_memo: { title: 'Recent credit memos', payee: 'Customer', account: null, category: 'Category' },
  payment: { title: 'Recent payments received', payee: 'Customer', account: 'Deposited to', category: null },
  refund: { title: 'Recent refunds to customers', payee: 'Customer', account: 'Paid from', category: null },
  bill: { title: 'Recent bills', payee: 'Vendor', account: null, category: 'Category' },
  vendor_credit: { title: 'Recent vendor credits', payee: 'Vendor', account: null, category: 'Category' },
  bill_payment: { title: 'Recent bill payments', payee: 'Vendor', account: 'Paid from', category: null },
  vendor_refund: { title: 'Recent refunds from vendors', payee: 'Vendor', account: 'Deposited to', category: null },
};

export interface RecentListProps {
  kind: string;
  currentId: number | null;
  refresh?: number;
  onOpen: (id: number) => void;
  onCopy?: (id: number) => void;
}

// The ten most recent transactions of a form's kind, one click away.
export function RecentList({ kind, currentId, refresh = 0, onOpen, onCopy }: RecentListProps) {
  const columns = RECENT_COLUMNS[kind];
  const state = useQuery(() => recentOfKind(kind, 11), [kind, refresh], true);
  if (!columns || state.status !== 'ok') return null;
  const rows = state.data.filter((row) => row.id !== currentId).slice(0, 10);
  if (rows.length === 0) return null;
  return (
    <section className="screen-card recent-list">
      <h2>{columns.title}</h2>
      <div className="table-wrap">
        <table className="clickable-rows">
          <thead>
            <tr>
              <th>Date</th>
              {columns.payee && <th>{columns.payee}</th>}
              {columns.account && <th>{columns.account}</th>}
              {columns.category && <th>{columns.category}</th>}
              <th>Memo</th>
              <th className="num">Amount</th>
              {kind === 'invoice' && onCopy && <th />}
            </tr>
          </thead>
          <tbody>
            {rows.map((row) => (
              <tr key={row.id} title="Open" onClick={() => onOpen(row.id)}>
                <td>{formatDate(row.date)}</td>
                {columns.payee && (
                  <td>
                    {row.payee}
                    {row.reference && <span className="muted">{` · ${row.reference}`}</span>}
                  </td>
                )}
                {columns.account && <td>{row.account}</td>}
                {columns.category && <td>{row.categories}</td>}
                <td>{row.memo}</td>
                <td className="num">{formatMoney(row.total)}</td>
                {kind === 'invoice' && onCopy && (
                  <td>
                    <button
                      type="button"
                      className="link-button"
                      title="Start a new one with the same customer, lines, and tax"
                      onClick={(e) => {
                        e.stopPropagation();
                        onCopy(row.id);
                      }}
                    >
                      Copy
                    </button>
                  </td>
                )}
              </tr>
            ))}
          </tbody>
        </table>
      </div>
    </section>
  );
}
