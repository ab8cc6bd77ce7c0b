import { Dialog, useQuery } from '../ui';
import { ChangeList } from './ChangeList';
import { groupChanges } from './groupChanges';
import { loadAuditNames, loadAuditRows } from './load';

export interface HistoryDialogProps {
  txnId: number;
  title: string;
  onClose: () => void;
}

// Every recorded change of one transaction, and of the payments applied to it.
export function HistoryDialog({ txnId, title, onClose }: HistoryDialogProps) {
  const state = useQuery(async () => {
    const [rows, names] = await Promise.all([loadAuditRows({ txnId }), loadAuditNames()]);
    return groupChanges(rows, names).reverse();
  }, [txnId]);
  return (
    <Dialog open onClose={onClose} className="dialog history-dialog" saved>
      <h2 className="dialog-title">History: {title}</h2>
      {state.status === 'loading' && <p className="muted">Loading…</p>}
      {state.status === 'error' && (
        <p className="form-error" role="alert">
          {state.error}
        </p>
      )}
      {state.data &&
        (state.data.length === 0 ? (
          <p className="notice">No changes recorded yet. History starts from when the audit trail was added.</p>
        ) : (
          <ChangeList sets={state.data} />
        ))}
      <div className="dialog-buttons">
        <button type="button" className="secondary" onClick={onClose}>
          Close
        </button>
      </div>
    </Dialog>
  );
}
