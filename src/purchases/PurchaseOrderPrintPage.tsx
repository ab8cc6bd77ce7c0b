// The printed purchase order: a toolbar above the paper document, which is
// printed, saved as a PDF or e-mailed to the vendor as one.
import { loadSettings, useCompany } from '../companyData';
import { formatLongDate, formatMoney } from '../format';
import { loadProducts } from '../inventory';
import { invoiceRecipients, loadPayees } from '../ledger';
import { CompanyBlock, DocumentArticle, DocumentField, DocumentToolbar, ItemCell, MessageAndFooter, PartyBlock, useDocumentEmail, useEmailOnOpen } from '../sales';
import { formatUnitCost, PageStatus, useQuery } from '../ui';
import { printedOrderLines, printedOrderTotal, purchaseOrderEmail, purchaseOrderTitle } from './purchaseOrderPrint';
import { loadPurchaseOrder, PO_STATUS_LABELS } from './purchaseOrders';

async function loadPrintedOrder(id: number) {
  const [order, payees, products, settings] = await Promise.all([loadPurchaseOrder(id), loadPayees(), loadProducts(), loadSettings()]);
  if (!order) throw new Error(`That purchase order (#${id}) no longer exists.`);
  const lines = printedOrderLines(order, (productId) => products.find((p) => p.id === productId)?.name ?? null);
  return { order, vendor: payees.find((p) => p.id === order.vendorId) ?? null, lines, total: printedOrderTotal(lines), settings };
}

export interface PurchaseOrderPrintPageProps {
  id: number;
  // Opened to e-mail: the message is made once, shortly after the page shows.
  email: boolean;
  onBack: () => void;
  onEdit: () => void;
}

export function PurchaseOrderPrintPage({ id, email, onBack, onEdit }: PurchaseOrderPrintPageProps) {
  const { company } = useCompany();
  const state = useQuery(() => loadPrintedOrder(id), [id]);
  const data = state.status === 'ok' ? state.data : null;
  const title = purchaseOrderTitle(company.name, data?.order.number ?? String(id));
  const sender = useDocumentEmail(async () => {
    if (!data) throw new Error('The purchase order is still loading.');
    return {
      message: purchaseOrderEmail(data.order, data.vendor, data.total, company.name, data.settings.email_signature),
      fileName: title,
      recipients: await invoiceRecipients(data.order.vendorId),
    };
  });
  useEmailOnOpen(email, data !== null, sender.send);
  return (
    <div className="invoice-print-page">
      <DocumentToolbar
        onBack={onBack}
        email={sender}
        printTitle={title}
        badge={data && <span className={`badge status-${data.order.status}`}>{PO_STATUS_LABELS[data.order.status]}</span>}
        actions={
          <button type="button" onClick={onEdit}>
            Edit purchase order
          </button>
        }
      />
      {!data ? <PageStatus state={state} /> : <PrintedOrder data={data} />}
    </div>
  );
}

function PrintedOrder({ data }: { data: Awaited<ReturnType<typeof loadPrintedOrder>> }) {
  const { company } = useCompany();
  const { order, vendor, lines, total, settings } = data;
  return (
    <DocumentArticle>
      <div className="document-head">
        <CompanyBlock company={company} settings={settings} />
        <div>
          <div className="document-kind">Purchase order</div>
          <DocumentField label="PO #">{order.number}</DocumentField>
          <DocumentField label="Date">{formatLongDate(order.date)}</DocumentField>
          {order.expected && <DocumentField label="Needed by">{formatLongDate(order.expected)}</DocumentField>}
        </div>
      </div>
      <div className="document-head">
        <PartyBlock className="bill-to" label="Vendor" name={vendor?.name ?? ''} contact={vendor?.contact_name} address={vendor?.address} />
        {order.shipTo && <PartyBlock className="ship-to" label="Ship to" name={company.name} address={order.shipTo} />}
      </div>
      <table aria-label="Lines">
        <thead>
          <tr>
            <th>Description</th>
            <th className="num">Qty</th>
            <th className="num">Unit cost</th>
            <th className="num">Amount</th>
          </tr>
        </thead>
        <tbody>
          {lines.map((line, i) => (
            <tr key={i}>
              <ItemCell productName={line.productName} description={line.description} />
              <td className="num">{line.quantity}</td>
              <td className="num">{formatUnitCost(line.unitCost)}</td>
              <td className="num">{formatMoney(line.amount)}</td>
            </tr>
          ))}
        </tbody>
      </table>
      <dl className="document-totals">
        <dt>Total</dt>
        <dd>{`$${formatMoney(total)}`}</dd>
      </dl>
      <MessageAndFooter message={order.memo} />
    </DocumentArticle>
  );
}
