import { formatDate, formatMoney } from '../format';
import { TRANSACTION_KIND_LABELS, type JournalListEntry } from '../ledger';

export interface JournalListProps {
  entries: JournalListEntry[];
  editingId: number | null;
  onOpen: (entry: JournalListEntry) => void;
}

// The ledger entry by entry: a head row, then each line under Debit or
// Credit (credits indented).
export function JournalList({ entries, editingId, onOpen }: JournalListProps) {
  if (entries.length === 0) return <p className="notice">Nothing here yet.</p>;
  return (
    <table className="journal-list clickable-rows">
      <thead>
        <tr>
          <th>Date</th>
          <th>Account / Memo</th>
          <th className="num">Debit</th>
          <th className="num">Credit</th>
        </tr>
      </thead>
      {entries.map((entry) => (
        <tbody
          key={entry.id}
          className={entry.id === editingId ? 'journal-entry row-selected' : 'journal-entry'}
          title="Edit transaction"
          onClick={() => onOpen(entry)}
        >
          <tr className="journal-head">
            <td>{formatDate(entry.date)}</td>
            <td colSpan={3}>
              {[
                entry.kind !== 'journal' ? (TRANSACTION_KIND_LABELS[entry.kind] ?? entry.kind) : null,
                entry.payee,
                entry.reference,
              ]
                .filter(Boolean)
                .map((text) => (
                  <span key={text} className="journal-head-part">
                    {text}
                  </span>
                ))}
              {entry.memo ? <span>{entry.memo}</span> : <span className="muted">No memo</span>}
            </td>
          </tr>
          {entry.lines.map((line) => (
            <tr key={line.id} className="journal-line">
              <td />
              <td className={line.credit > 0 ? 'journal-credit' : undefined}>
                {line.accountCode && <span className="muted">{`${line.accountCode} `}</span>}
                {line.accountName}
                {line.memo && <span className="muted">{` · ${line.memo}`}</span>}
              </td>
              <td className="num">{line.debit > 0 ? formatMoney(line.debit) : ''}</td>
              <td className="num">{line.credit > 0 ? formatMoney(line.credit) : ''}</td>
            </tr>
          ))}
        </tbody>
      ))}
    </table>
  );
}
