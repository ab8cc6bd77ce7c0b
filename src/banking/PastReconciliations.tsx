import { useState } from 'react';
import { pickStatementFile } from '../attachments';
import { formatDate, formatMoney } from '../format';
import { errorText } from '../shell';
import { ConfirmDialog, PaperclipIcon, showToast } from '../ui';
import { attachStatement, openStatement, undoReconciliation, type Reconciliation } from './reconcileData';
import { localDayOf } from './reconcileScreen';

export interface PastReconciliationsProps {
  accountId: number;
  // The account's own sign: stored balances are debits minus credits.
  sign: number;
  past: (Reconciliation & { lines: number })[];
  onChanged: () => Promise<void>;
  onError: (message: string | null) => void;
}

// The account's finished reconciliations, newest first, each with its
// statement to view or attach; the newest can be undone.
export function PastReconciliations({ accountId, sign, past, onChanged, onError }: PastReconciliationsProps) {
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);

  const run = async (action: () => Promise<unknown>) => {
    onError(null);
    try {
      await action();
    } catch (e) {
      onError(errorText(e));
    }
  };

  const attachTo = (id: number) =>
    run(async () => {
      const path = await pickStatementFile();
      if (!path) return;
      await attachStatement(id, path);
      await onChanged();
    });

  const undo = async () => {
    setBusy(true);
    await run(async () => {
      await undoReconciliation(accountId);
      showToast('Undid the last reconciliation. Its lines are uncleared again.');
      await onChanged();
    });
    setBusy(false);
    setAsking(false);
  };

  return (
    <section className="reconcile-past" aria-label="Past reconciliations">
      <h2 className="section-title">Past reconciliations</h2>
      {past.length === 0 ? (
        <p className="placeholder-line">None yet.</p>
      ) : (
        <table className="data-table">
          <thead>
            <tr>
              <th>Statement date</th>
              <th className="num">Ending balance</th>
              <th className="num">Lines</th>
              <th>Finished</th>
              <th>Statement</th>
              <th aria-label="Actions" />
            </tr>
          </thead>
          <tbody>
            {past.map((row, index) => (
              <tr key={row.id}>
                <td>{formatDate(row.statement_date)}</td>
                <td className="num">{formatMoney(row.statement_balance * sign || 0)}</td>
                <td className="num">{row.lines}</td>
                <td>{localDayOf(row.finished_at)}</td>
                <td>
                  {row.statement_file_name ? (
                    <button type="button" className="link-button" title={row.statement_file_name} onClick={() => void run(() => openStatement(row.id))}>
                      <PaperclipIcon />
                      View
                    </button>
                  ) : (
                    <button type="button" className="link-button muted" data-writes onClick={() => void attachTo(row.id)}>
                      Attach…
                    </button>
                  )}
                </td>
                <td>
                  {index === 0 && (
                    <button type="button" className="link-button" data-writes onClick={() => setAsking(true)}>
                      Undo last
                    </button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
      <ConfirmDialog
        open={asking}
        title="Undo the last reconciliation?"
        body="Its transactions become uncleared again, so they can be edited and reconciled again."
        confirmLabel="Undo reconciliation"
        busy={busy}
        onConfirm={() => void undo()}
        onCancel={() => setAsking(false)}
      />
    </section>
  );
}
