import { boot } from './app/boot/boot';
import { frameParts } from './app/root/frameParts';
import { PAGE_RENDERERS } from './app/root/pageRegistry';
import { AttachmentsFolderDialog, DropOverlay } from './attachments';
import { BooksCheckBanner } from './booksCheck';
import { PurchaseOrderFormPage } from './forms';
import { PAYROLL_PAGES } from './payroll/pages';
import { ExpensesPage, PurchaseOrdersPage, Vendors1099Page } from './purchases';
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
      />
    ),
} satisfies typeof PAGE_RENDERERS);

// Payroll's pages.
Object.assign(PAGE_RENDERERS, PAYROLL_PAGES);

const root = document.getElementById('root');
if (!root) throw new Error('The page has no element with the id "root".');

boot(root);
