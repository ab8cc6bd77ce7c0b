import { formatDate, formatMoney } from '../format';
import { useQuery } from '../ui';
import '../ui/screens.css';
import { RECENT_COLUMNS, recentList } from './recent';

export interface RecentListProps {
  kind: string;
  currentId: number | null;
  refresh?: number;
  onOpen: (id: number) => void;
  onCopy?: (id: number) => void;
}

// A recent row's "Copy": starts a new document from it without opening the row.
export function CopyButton({ onCopy }: { onCopy: () => void }) {
  return (
    <button
      type="button"
      className="link-button"
      title="Start a new one with the same customer, lines, and tax"
      onClick={(e) => {
        e.stopPropagation();
        onCopy();
      }}
    >
      Copy
    </button>
  );
}

// The ten most recent transactions of a form's kind, one click away.
export function RecentList({ kind, currentId, refresh = 0, onOpen, onCopy }: RecentListProps) {
  const columns = RECENT_COLUMNS[kind];
  const state = useQuery(() => recentList(kind, currentId), [kind, currentId, refresh], true);
  if (!columns || state.status !== 'ok') return null;
  const rows = state.data;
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
                    <CopyButton onCopy={() => onCopy(row.id)} />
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
