import { useState } from 'react';
import { HistoryDialog } from '../audit';
import { formatDate, formatMoney } from '../format';
import { deleteTransaction, type VoidInfo } from '../ledger';
import { errorText } from '../shell';
import { ConfirmDialog, HelpDot } from '../ui';

const VOID_NOUNS: Readonly<Record<string, string>> = { expense: 'expense', bill_payment: 'bill payment', refund: 'refund' };

export function voidNoun(kind: string): string {
  return VOID_NOUNS[kind] ?? 'transaction';
}

export interface VoidedTransactionViewProps {
  id: number;
  info: VoidInfo;
  onClose: (message?: string) => void;
}

// A voided transaction as a read-only record: it keeps its number and payee
// but moves no money.
export function VoidedTransactionView({ id, info, onClose }: VoidedTransactionViewProps) {
  const noun = voidNoun(info.kind);
  const title = info.reference ? `Void ${noun} ${info.reference}` : `Void ${noun}`;
  const [history, setHistory] = useState(false);
  const [asking, setAsking] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const remove = async () => {
    setBusy(true);
    try {
      await deleteTransaction(id);
      onClose(`Deleted the void ${noun}.`);
    } catch (e) {
      setAsking(false);
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <div className="transaction-form void-record">
      <div className="page-header">
        <h1 className="page-title">{title}</h1>
        <span className="spacer" />
        <button type="button" className="secondary" onClick={() => setHistory(true)}>
          History
        </button>
      </div>
      <div className="screen-card">
        <span className="void-stamp">VOID</span>
        <dl>
          <dt>Date</dt>
          <dd>{formatDate(info.date)}</dd>
          {info.reference && (
            <>
              <dt>Number</dt>
              <dd>{info.reference}</dd>
            </>
          )}
          {info.payee && (
            <>
              <dt>Payee</dt>
              <dd>{info.payee}</dd>
            </>
          )}
          {info.amount !== null && (
            <>
              <dt>Was for</dt>
              <dd>{`${formatMoney(info.amount)}${info.account ? ` from ${info.account}` : ''}`}</dd>
            </>
          )}
          <dt>Voided</dt>
          <dd>{`${formatDate(info.voided_at.slice(0, 10))}${info.reason ? `: ${info.reason}` : ''}`}</dd>
        </dl>
        <p>
          It stays in your books so its number isn't reused, but it moves no money. Anything it paid is unpaid again.{' '}
          <HelpDot guide="uncashed-checks">About voided and uncashed checks</HelpDot>
        </p>
        {error && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
        <div className="form-actions">
          <span className="spacer" />
          <button type="button" className="secondary" data-writes onClick={() => setAsking(true)}>
            Delete…
          </button>
          <button type="button" className="secondary" onClick={() => onClose()}>
            Close
          </button>
        </div>
      </div>
      {history && <HistoryDialog txnId={id} title={title} onClose={() => setHistory(false)} />}
      <ConfirmDialog
        open={asking}
        danger
        title={`Delete this void ${noun}?`}
        confirmLabel="Delete"
        busy={busy}
        body="Deleting removes it entirely, so its number no longer shows anywhere. Keeping it void is usually better."
        onConfirm={() => void remove()}
        onCancel={() => setAsking(false)}
      />
    </div>
  );
}
