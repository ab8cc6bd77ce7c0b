// The sales area's pages: the invoice and bill lists (the bill side with
// purchases' check-printing and ACH dialogs), estimates, the printed
// documents, sales tax, statements, projects and time.
import { useCallback, useState } from 'react';
import { useFileDrop } from '../../attachments';
import { EstimateFormPage, NewServiceDialog } from '../../forms';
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
import { ledgerLinesSql, projectFirstDate } from '../../reports';
import {
  DocumentListPage,
  EstimatesPage,
  InvoicePrintPage,
  loadInvoices,
  payLinkStatus,
  ProjectsPage,
  SalesTaxPage,
  StatementPage,
  TimePage,
  TimeReportPage,
  type ListDocument,
} from '../../sales';
import { showToast, useQuery } from '../../ui';
import { useCompanySettings } from './useCompanySettings';
import type { FrameApi } from './useFrame';
import { navigateTo, showPrintedInvoice } from './navState';
import type { PageId } from './pages';
import type { PageContext, PageTable } from './pageTypes';

const invoiceRows = async (): Promise<ListDocument[]> =>
  (await loadInvoices()).map(({ customer, ...row }) => ({ ...row, payee: customer, payPending: payLinkStatus(row.id) === 'pending' }));

// Bills with the date of their first scheduled payment (payments come in
// date order).
const billRows = async (): Promise<ListDocument[]> => {
  const [bills, scheduled] = await Promise.all([loadBills(), scheduledPayments()]);
  const payDates = new Map<number, string>();
  for (const payment of scheduled) if (!payDates.has(payment.bill_id)) payDates.set(payment.bill_id, payment.pay_date);
  return bills.map(({ vendor, ...row }) => ({ ...row, payee: vendor, payDate: payDates.get(row.id) ?? null }));
};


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

function EstimatesListPage({ frame }: { frame: FrameApi }) {
  const { naming } = useCompanySettings();
  const openEstimate = (id: number) =>
    frame.update((s) => ({ ...s, page: 'estimate-form', estimateForm: { id, customerId: null, copyFromId: null, key: Date.now(), returnTo: 'estimates' } }));
  return (
    <EstimatesPage
      naming={naming}
      onNew={() => frame.startNew('estimate')}
      onOpen={openEstimate}
      onPrint={(id) => frame.update((s) => ({ ...s, flash: null, estimateView: { id, email: false, returnTo: 'estimates' }, page: 'estimate-print' }))}
      onConvert={(id) => frame.openForm('invoice', { fromEstimateId: id })}
      onOpenInvoice={frame.openTransaction}
      onHelp={() => frame.openHelp({ guide: 'estimates' })}
    />
  );
}

const LIST_PAGES: PageTable = {
  invoices: ({ frame }) => (
    <DocumentListPage
      side="customer"
      load={invoiceRows}
      onNew={() => frame.openForm('invoice')}
      onNewCredit={() => frame.openForm('credit_memo')}
      onPay={(payeeId, invoiceId) => frame.openForm('payment', { customerId: payeeId, docId: invoiceId })}
      onOpen={frame.openTransaction}
      onPrint={(id, email) => frame.update((s) => showPrintedInvoice(s, id, email))}
    />
  ),
  bills: ({ frame }) => <BillsPage frame={frame} />,
  estimates: ({ frame }) => <EstimatesListPage frame={frame} />,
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
        onOpenEstimate={(id) => frame.update((s) => ({ ...s, estimateForm: { id, customerId: null, copyFromId: null, key: Date.now(), returnTo: form.returnTo } }))}
        onCopyEstimate={(id) => frame.update((s) => ({ ...s, estimateForm: { id: null, customerId: null, copyFromId: id, key: Date.now(), returnTo: form.returnTo } }))}
      />
    );
  },
};

// Sales' other pages.
function printedDocumentPage(kind: 'invoice' | 'estimate', { state, frame }: PageContext) {
  const view = kind === 'invoice' ? state.invoiceView : state.estimateView;
  if (!view) return null;
  const editEstimate = () =>
    frame.update((s) => ({ ...s, page: 'estimate-form', estimateForm: { id: view.id, customerId: null, copyFromId: null, key: Date.now(), returnTo: 'estimate-print' } }));
  return (
    <InvoicePrintPage
      key={view.id}
      kind={kind}
      id={view.id}
      email={view.email}
      onBack={() => frame.update((s) => navigateTo(s, view.returnTo))}
      onEdit={kind === 'invoice' ? () => frame.openForm('invoice', { id: view.id }) : editEstimate}
      onConvert={() => frame.openForm('invoice', { fromEstimateId: view.id })}
    />
  );
}

const OTHER_PAGES: PageTable = {
  'sales-tax': ({ frame }) => <SalesTaxPage cashLedgerLines={ledgerLinesSql('cash')} onOpenTransaction={frame.openTransaction} />,
  statement: ({ state, frame }) =>
    state.contactId !== null && (
      <StatementPage key={state.contactId} customerId={state.contactId} onBack={() => frame.openContact('customer', state.contactId as number)} />
    ),
  'invoice-print': (context) => printedDocumentPage('invoice', context),
  'estimate-print': (context) => printedDocumentPage('estimate', context),
  projects: ({ frame }) => (
    <ProjectsPage
      onProfitLoss={async (project) => {
        const from = await projectFirstDate(project);
        frame.update((s) => ({ ...navigateTo(s, 'profit-loss'), reports: { ...s.reports, plFocus: { project, from } } }));
      }}
      onHelp={() => frame.openHelp({ guide: 'tracking' })}
    />
  ),
  'time-report': ({ state, frame }) => <TimeReportPage unbilledOnly={state.reports.unbilledOnly} onOpenInvoice={frame.openTransaction} />,
  time: ({ frame }) => (
    <TimePage
      onOpenEmployee={(id) => frame.openContact('employee', id)}
      onOpenInvoice={frame.openTransaction}
      newService={(onClose) => <NewServiceDialog onClose={onClose} />}
    />
  ),
};

export const SALES_PAGES: PageTable = { ...LIST_PAGES, ...OTHER_PAGES };
