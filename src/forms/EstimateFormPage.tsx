import { loadAccounts, loadPayees } from '../ledger';
import { estimateAsInvoice } from '../sales';
import { PageStatus, useQuery } from '../ui';
import { EstimateBadge, EstimateTimeline, RecentEstimates } from './EstimateExtras';
import { InvoiceForm } from './InvoiceForm';
import { loadSalesFormData } from './salesFormData';

export interface EstimateFormPageProps {
  id: number | null;
  customerId: number | null;
  copyFromId: number | null;
  onClose: (message?: string) => void;
  onSaveAndNew: (message: string | null) => void;
  onOpenTransaction: (id: number) => void;
  // Opens another saved estimate, or a new one copied from it.
  onOpenEstimate: (id: number) => void;
  onCopyEstimate: (id: number) => void;
}

// An estimate on the invoice form in estimate mode: everything it needs,
// with the estimate being edited or copied.
export function EstimateFormPage({ id, customerId, copyFromId, onClose, onSaveAndNew, onOpenTransaction, onOpenEstimate, onCopyEstimate }: EstimateFormPageProps) {
  const state = useQuery(async () => {
    const [accounts, payees, data, saved, copied] = await Promise.all([
      loadAccounts(),
      loadPayees(),
      loadSalesFormData('estimate', null),
      id !== null ? estimateAsInvoice(id) : Promise.resolve(null),
      copyFromId !== null ? estimateAsInvoice(copyFromId) : Promise.resolve(null),
    ]);
    if (id !== null && !saved) throw new Error(`That estimate (#${id}) no longer exists.`);
    return { accounts, payees, data, saved, copied };
  }, [id, copyFromId]);
  if (state.status !== 'ok') return <PageStatus state={state} />;
  const { accounts, payees, data, saved, copied } = state.data;
  return (
    <div className="form-page">
      <InvoiceForm
        mode="estimate"
        accounts={accounts}
        payees={payees}
        editing={saved ? { id: saved.id, txn: saved.txn } : null}
        data={data}
        presetCustomerId={customerId}
        copyOf={copied ? { txn: copied.txn, label: copied.txn.reference ?? '' } : null}
        onClose={onClose}
        onSaveAndNew={onSaveAndNew}
        onOpenTransaction={onOpenTransaction}
        onNewForm={() => undefined}
        headerBadge={saved && <EstimateBadge saved={saved} />}
      />
      {saved ? <EstimateTimeline estimateId={saved.id} /> : <RecentEstimates naming={data.naming} onOpen={onOpenEstimate} onCopy={onCopyEstimate} />}
    </div>
  );
}
