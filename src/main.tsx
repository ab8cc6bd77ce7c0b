import { boot } from './app/boot/boot';
import { frameParts } from './app/root/frameParts';
import { PAGE_RENDERERS, type PageContext } from './app/root/pageRegistry';
import { AttachmentsFolderDialog, DropOverlay } from './attachments';
import { BankingPage, BankRulesPage, ReconcilePage } from './banking';
import { BooksCheckBanner } from './booksCheck';
import { NewServiceDialog, PurchaseOrderFormPage } from './forms';
import { PAYROLL_PAGES } from './payroll/pages';
import { ExpensesPage, PurchaseOrderPrintPage, PurchaseOrdersPage, Vendors1099Page } from './purchases';
import { ledgerLinesSql, projectFirstDate } from './reports';
import { InvoicePrintPage, ProjectsPage, SalesTaxPage, StatementPage, StripeSync, TimePage, TimeReportPage } from './sales';
import { navigateTo, openReconcile, showPrintedOrder } from './app/root/navState';
import { startShell } from './shell';
import './styles.css';

startShell();

// The attachments folder's first-use notice and the drop overlay, on every page.
frameParts.globalElements.push(AttachmentsFolderDialog, DropOverlay);
// Once per start the books are checked; a banner says what it found.
frameParts.globalElements.push(BooksCheckBanner);

// Purchases' pages.
Object.assign(PAGE_RENDERERS, {
  expenses: ({ frame }) => <ExpensesPage onOpen={frame.openTransaction} onNew={() => frame.startNew('expense')} />,
  'form-1099': ({ frame }) => <Vendors1099Page onOpenVendor={(id) => frame.openContact('vendor', id)} />,
  'purchase-orders': ({ frame }) => (
    <PurchaseOrdersPage
      onOpen={(id) => frame.update((s) => ({ ...s, page: 'po-form', poForm: { id, vendorId: null, key: Date.now() } }))}
      onNew={() => frame.startNew('purchase-order')}
      onCreateBill={(row) => frame.openForm('bill', { customerId: row.vendor_id, docId: row.id })}
      onPrint={(id, email) => frame.update((s) => showPrintedOrder(s, id, email))}
    />
  ),
  'po-form': ({ state, frame }) =>
    state.poForm && (
      <PurchaseOrderFormPage
        key={state.poForm.key}
        id={state.poForm.id}
        vendorId={state.poForm.vendorId}
        onClose={(message) => frame.update((s) => ({ ...s, page: 'purchase-orders', poForm: null, flash: message ?? null }))}
        onCreateBill={(order) => frame.openForm('bill', { customerId: order.vendorId, docId: order.id })}
        onPrint={(id, email) => frame.update((s) => showPrintedOrder(s, id, email))}
      />
    ),
  'po-print': ({ state, frame }) =>
    state.poView && (
      <PurchaseOrderPrintPage
        key={state.poView.id}
        id={state.poView.id}
        email={state.poView.email}
        onBack={() => frame.update((s) => navigateTo(s, s.poView?.returnTo ?? 'purchase-orders'))}
        onEdit={() => frame.update((s) => ({ ...s, page: 'po-form', poForm: { id: state.poView!.id, vendorId: null, key: Date.now() } }))}
      />
    ),
} satisfies typeof PAGE_RENDERERS);

// Banking's pages.
Object.assign(PAGE_RENDERERS, {
  banking: ({ state, frame }) => (
    <BankingPage
      place={state.bankingPlace}
      startHint={state.startHint}
      onPlace={(place) => frame.update((s) => ({ ...s, bankingPlace: place }))}
      onOpenTransaction={frame.openTransaction}
      onReconcile={(accountId) => frame.update((s) => openReconcile(s, accountId))}
      onOpenRegister={(accountId) => frame.openRegister(accountId, undefined, 'banking')}
      onRecordCredit={(accountId) => frame.openForm('card_credit', { accountId, returnTo: 'banking' })}
      onOpenRules={() => frame.navigateTo('bank-rules')}
      renderSync={(done) => <StripeSync onDone={done} />}
    />
  ),
  'bank-rules': ({ frame }) => <BankRulesPage onBack={() => frame.navigateTo('banking')} />,
  reconcile: ({ state, frame }) => (
    <ReconcilePage
      accountId={state.reconcileAccountId}
      onAccountChange={(accountId) => frame.update((s) => ({ ...s, reconcileAccountId: accountId }))}
      onBack={() => frame.navigateTo('banking')}
      onOpenTransaction={frame.openTransaction}
    />
  ),
} satisfies typeof PAGE_RENDERERS);

// Sales' pages.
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

Object.assign(PAGE_RENDERERS, {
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
} satisfies typeof PAGE_RENDERERS);

// Payroll's pages.
Object.assign(PAGE_RENDERERS, PAYROLL_PAGES);

const root = document.getElementById('root');
if (!root) throw new Error('The page has no element with the id "root".');

boot(root);
