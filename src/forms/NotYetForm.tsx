import { useState } from 'react';
import { HistoryDialog } from '../audit';
import { transactionTitle, type SavedTransaction } from '../ledger';

export interface NotYetFormProps {
  kind: string;
  editing: SavedTransaction | null;
  onClose: () => void;
}

// The kinds whose own forms are not built yet: what the transaction is, its
// history, and a way back.
export function NotYetForm({ kind, editing, onClose }: NotYetFormProps) {
  const [history, setHistory] = useState(false);
  const title = transactionTitle(kind, editing?.txn.reference, editing?.txn.date);
  return (
    <div className="transaction-form">
      <div className="page-header">
        <h1 className="page-title">{title}</h1>
        <span className="spacer" />
        {editing && (
          <button type="button" className="secondary" onClick={() => setHistory(true)}>
            History
          </button>
        )}
      </div>
      <div className="screen-card">
        <p className="placeholder-line">This form isn't available yet.</p>
        <div className="form-actions">
          <span className="spacer" />
          <button type="button" className="secondary" onClick={onClose}>
            Close
          </button>
        </div>
      </div>
      {history && editing && <HistoryDialog txnId={editing.id} title={title} onClose={() => setHistory(false)} />}
    </div>
  );
}
