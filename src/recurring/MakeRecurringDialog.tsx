import { loadPayees, loadTransaction, templateFromTransaction } from '../ledger';
import { Dialog, useQuery } from '../ui';
import { RecurringDialog } from './RecurringDialog';

// Opened by a form after "Save and make recurring…" with the saved
// transaction: the recurring dialog once the transaction is read.
export function MakeRecurringDialog({ transactionId, onClose }: { transactionId: number; onClose: (message: string | null) => void }) {
  const state = useQuery(async () => {
    const [txn, payees] = await Promise.all([loadTransaction(transactionId), loadPayees()]);
    if (!txn) return null;
    const payee = payees.find((p) => p.id === txn.payeeId);
    return { template: templateFromTransaction(txn), date: txn.date, payeeName: payee?.name ?? null };
  }, [transactionId]);
  if (state.status === 'ok' && state.data) return <RecurringDialog source={state.data} onClose={onClose} />;
  return (
    <Dialog open onClose={() => onClose(null)} className="dialog" saved>
      <p>{state.status === 'loading' ? 'Loading…' : state.status === 'error' ? state.error : 'That transaction no longer exists.'}</p>
      <div className="dialog-buttons">
        <button type="button" className="secondary" onClick={() => onClose(null)}>
          Close
        </button>
      </div>
    </Dialog>
  );
}
