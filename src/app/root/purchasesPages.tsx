// Purchases' pages: expenses, the 1099 page and purchase orders with their
// form and printed view.
import { PurchaseOrderFormPage } from '../../forms';
import { ExpensesPage, PurchaseOrderPrintPage, PurchaseOrdersPage, Vendors1099Page } from '../../purchases';
import { navigateTo, showPrintedOrder } from './navState';
import type { PageTable } from './pageTypes';

export const PURCHASES_PAGES: PageTable = {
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
};
