import { loadTransaction, transactionTitle, type AccountRow, type PayeeRow, type SavedTransaction } from '../ledger';
import { estimateAsInvoice } from '../sales';
import { PageStatus, useQuery } from '../ui';
import { InvoiceForm } from './InvoiceForm';
import type { OpenPrintedInvoice } from './invoiceOutput';
import { loadSalesFormData } from './salesFormData';

export interface SalesFormLoaderProps {
  mode: 'invoice' | 'credit_memo';
  accounts: AccountRow[];
  payees: PayeeRow[];
  editing: SavedTransaction | null;
  presetCustomerId: number | null;
  copyFromId: number | null;
  fromEstimateId?: number | null;
  onClose: (message?: string) => void;
  onSaveAndNew: (message: string | null) => void;
  onOpenTransaction: (id: number) => void;
  onNewForm: (kind: string, payeeId: number | null, options?: { docId?: number | null }) => void;
  onPrint?: OpenPrintedInvoice;
}

// Reads what the invoice and credit memo form needs beyond the form page's
// accounts and payees (and the document it copies), then shows the form.
export function SalesFormLoader(props: SalesFormLoaderProps) {
  const { mode, editing, copyFromId, fromEstimateId = null } = props;
  const state = useQuery(async () => {
    const [data, copied, estimate] = await Promise.all([
      loadSalesFormData(mode, editing?.id ?? null),
      copyFromId !== null ? loadTransaction(copyFromId) : Promise.resolve(null),
      fromEstimateId !== null ? estimateAsInvoice(fromEstimateId) : Promise.resolve(null),
    ]);
    if (fromEstimateId !== null && !estimate) throw new Error('That quote no longer exists.');
    const copyOf = copied ? { txn: copied, label: transactionTitle(copied.kind ?? mode, copied.reference, copied.date) } : null;
    return { data, copyOf, fromEstimate: estimate ? { id: estimate.id, txn: estimate.txn } : null };
  }, [mode, editing?.id, copyFromId, fromEstimateId]);
  if (state.status !== 'ok') return <PageStatus state={state} />;
  return <InvoiceForm {...props} data={state.data.data} copyOf={state.data.copyOf} fromEstimate={state.data.fromEstimate} />;
}
