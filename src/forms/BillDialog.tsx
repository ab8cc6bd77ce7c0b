import { loadAccounts, loadPayees, loadTransaction } from '../ledger';
import { Dialog, PageStatus, useQuery } from '../ui';
import { BillForm } from './BillForm';

export interface BillDialogProps {
  billId: number;
  // The form's closing sentence when something was saved; null otherwise.
  onClose: (message: string | null) => void;
}

// A saved bill on its own, over the screen that opened it (pay bills, the
// scheduled payments, the already-entered notice).
export function BillDialog({ billId, onClose }: BillDialogProps) {
  const state = useQuery(async () => {
    const [accounts, payees, txn] = await Promise.all([loadAccounts(), loadPayees(), loadTransaction(billId)]);
    if (!txn || txn.kind !== 'bill') throw new Error(`Bill #${billId} no longer exists.`);
    return { accounts, payees, txn };
  }, [billId]);
  return (
    <Dialog open onClose={() => onClose(null)} className="dialog bill-dialog">
      {state.status === 'ok' ? (
        <BillForm
          kind="bill"
          accounts={state.data.accounts}
          payees={state.data.payees}
          editing={{ id: billId, txn: state.data.txn }}
          presetVendorId={null}
          onClose={(message) => onClose(message ?? null)}
          onSaveAndNew={(message) => onClose(message)}
          onOpenTransaction={() => undefined}
        />
      ) : (
        <>
          <PageStatus state={state} />
          <div className="dialog-buttons">
            <button type="button" className="secondary" onClick={() => onClose(null)}>
              Close
            </button>
          </div>
        </>
      )}
    </Dialog>
  );
}
