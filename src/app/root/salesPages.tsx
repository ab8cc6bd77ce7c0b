// The sales area's pages: the invoice and bill lists (the bill side with
// purchases' check-printing and ACH dialogs).
import { useCallback, useState } from 'react';
import { useFileDrop } from '../../attachments';
import { EstimateFormPage } from '../../forms';
import { loadAccounts } from '../../ledger';
import {
  ChecksWaitingNotice,
  CreateAchFileDialog,
  groupScheduledPayments,
  loadBills,
  PrintChecksDialog,
  ScheduledPaymentsPanel,
  scheduledPayments,
} from '../../purchases';
import { DocumentListPage, loadInvoices, type ListDocument } from '../../sales';
import { showToast, useQuery } from '../../ui';
import type { FrameApi } from './useFrame';
import type { PageId } from './pages';
import type { PageRenderer } from './pageRegistry';

const invoiceRows = async (): Promise<ListDocument[]> => (await loadInvoices()).map(({ customer, ...row }) => ({ ...row, payee: customer }));
const billRows = async (): Promise<ListDocument[]> => (await loadBills()).map(({ vendor, ...row }) => ({ ...row, payee: vendor }));

function openPrinted(frame: FrameApi, id: number, email: boolean | 'reminder') {
  frame.update((s) => ({ ...s, flash: null, invoiceView: { id, email, returnTo: s.page }, page: 'invoice-print' }));
}

function BillsPage({ frame }: { frame: FrameApi }) {
  const [dialog, setDialog] = useState<'checks' | 'ach' | null>(null);
  const [reload, setReload] = useState(0);
  const closed = (message: string | null) => {
    setDialog(null);
    if (message) showToast(message);
    setReload((n) => n + 1);
  };
  const plans = useQuery(async () => {
    const [rows, accounts] = await Promise.all([scheduledPayments(), loadAccounts()]);
    return { groups: groupScheduledPayments(rows), accounts };
  }, [reload]);
  // A bill dropped on the list starts a new bill that reads it.
  const enterDropped = useCallback((paths: string[]) => frame.openForm('bill', { file: paths[0] }), [frame]);
  useFileDrop('Drop a bill to enter it', enterDropped);
  const panels = (
    <>
      {plans.status === 'ok' && (
        <ScheduledPaymentsPanel
          accounts={plans.data.accounts}
          groups={plans.data.groups}
          onOpenBill={frame.openTransaction}
          onChangeGroup={(group) =>
            frame.openForm('bill_payment', { customerId: group.first.vendor_id, docId: group.first.bill_id, schedule: { groupId: group.key } })
          }
          onMessage={(text) => showToast(text)}
          onChanged={() => setReload((n) => n + 1)}
        />
      )}
      <ChecksWaitingNotice onPrinted={closed} />
    </>
  );
  return (
    <>
      <DocumentListPage
        key={reload}
        side="vendor"
        load={billRows}
        onNew={() => frame.openForm('bill')}
        onNewCredit={() => frame.openForm('vendor_credit')}
        onPay={(payeeId, billId) => frame.openForm('bill_payment', { customerId: payeeId, docId: billId })}
        onOpen={frame.openTransaction}
        onSchedule={(billId) => frame.openForm('bill_payment', { docId: billId, scheduleBill: true })}
        panels={panels}
        moreMenu={[
          { label: 'Print checks…', onSelect: () => setDialog('checks') },
          { label: 'Create ACH file…', onSelect: () => setDialog('ach') },
        ]}
      />
      {dialog === 'checks' && <PrintChecksDialog onClose={closed} />}
      {dialog === 'ach' && <CreateAchFileDialog onClose={closed} />}
    </>
  );
}

export const SALES_PAGES: Partial<Record<PageId, PageRenderer>> = {
  invoices: ({ frame }) => (
    <DocumentListPage
      side="customer"
      load={invoiceRows}
      onNew={() => frame.openForm('invoice')}
      onNewCredit={() => frame.openForm('credit_memo')}
      onPay={(payeeId, invoiceId) => frame.openForm('payment', { customerId: payeeId, docId: invoiceId })}
      onOpen={frame.openTransaction}
      onPrint={(id, email) => openPrinted(frame, id, email)}
    />
  ),
  bills: ({ frame }) => <BillsPage frame={frame} />,
  'estimate-form': ({ state, frame }) => {
    const form = state.estimateForm;
    if (!form) return null;
    const close = (message: string | null) => frame.update((s) => ({ ...s, page: form.returnTo, estimateForm: null, flash: message }));
    return (
      <EstimateFormPage
        key={form.key}
        id={form.id}
        customerId={form.customerId}
        copyFromId={form.copyFromId}
        onClose={(message) => close(message ?? null)}
        onSaveAndNew={(message) =>
          frame.update((s) => ({ ...s, flash: message, estimateForm: { id: null, customerId: null, copyFromId: null, key: Date.now(), returnTo: form.returnTo } }))
        }
        onOpenTransaction={frame.openTransaction}
      />
    );
  },
};
