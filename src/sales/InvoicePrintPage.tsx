// The printed invoice or estimate: a toolbar above the paper document, which
// is printed, saved as a PDF or e-mailed as one. An invoice with something to
// pay carries its pay link, and a QR code of it when the company asks.
import QRCode from 'qrcode';
import { loadSettings, useCompany } from '../companyData';
import { emailAttachmentPaths } from '../attachments';
import { getDatabase, newRowId } from '../db';
import { formatLongDate, formatMoney, today } from '../format';
import { invoiceRecipients, loadPayees, loadTransaction, readCustomFields } from '../ledger';
import { PageStatus, useQuery } from '../ui';
import { CompanyBlock, DocumentArticle, DocumentField, DocumentToolbar, ItemCell, MessageAndFooter, PartyBlock, useDocumentEmail, useEmailOnOpen } from './DocumentFrame';
import { DELIVERY_METHODS } from './autoTax';
import { estimateAsInvoice, estimateNaming, recordEstimateEmailed } from './estimates';
import { onlinePayments, payLinkFor, type PayLinkOptions } from './onlinePayments';
import { paymentsOn } from './openDocuments';
import { payOnlineText, printedLines, printedTerms, printedTotals, salesTaxLabel } from './printedDocument';
import { loadTaxRates } from './salesTax';
import type { TransactionInput } from './types';
import './sales.css';

export type PrintedKind = 'invoice' | 'estimate';

interface PayLinkShown {
  url: string;
  options: PayLinkOptions;
  qr: string | null; // image data of the code
}

// A QR code of the link, 240 pixels wide with no margin; none when it can't be drawn.
async function qrImage(url: string): Promise<string | null> {
  try {
    return await QRCode.toDataURL(url, { margin: 0, width: 240 });
  } catch {
    return null;
  }
}

async function loadPrinted(kind: PrintedKind, id: number) {
  const settings = await loadSettings();
  const naming = estimateNaming(settings);
  let txn: TransactionInput | null = null;
  let estimateStatus: string | null = null;
  let invoiced = false;
  if (kind === 'invoice') {
    txn = await loadTransaction(id);
    if (txn && txn.kind !== 'invoice') txn = null;
  } else {
    const estimate = await estimateAsInvoice(id);
    txn = estimate?.txn ?? null;
    estimateStatus = estimate?.status ?? null;
    invoiced = estimate?.invoiceId != null;
  }
  if (!txn) throw kind === 'invoice' ? `Invoice #${id} no longer exists.` : `${naming.name} #${id} no longer exists.`;
  const db = await getDatabase();
  const [payees, rates, products, payments] = await Promise.all([
    loadPayees(),
    loadTaxRates(),
    db.select<{ id: number; name: string }>('SELECT id, name FROM products'),
    kind === 'invoice' ? paymentsOn(id) : Promise.resolve([]),
  ]);
  const paid = payments.reduce((sum, p) => sum + p.amount, 0);
  const totals = printedTotals(txn.splits, paid);
  let payLink: PayLinkShown | null = null;
  if (kind === 'invoice' && totals.total !== 0) {
    const link = await payLinkFor(id);
    if (link) payLink = { ...link, qr: link.options.qr ? await qrImage(link.url) : null };
  }
  return {
    txn,
    settings,
    naming,
    estimateStatus,
    invoiced,
    customer: payees.find((p) => p.id === txn.payeeId) ?? null,
    rate: rates.find((r) => r.id === totals.taxRateId) ?? null,
    productName: (productId: number) => products.find((p) => p.id === productId)?.name ?? null,
    totals,
    payLink,
  };
}

async function recordEmailed(invoiceId: number, reminder: boolean, recipients: string): Promise<void> {
  const db = await getDatabase();
  await db.execute('INSERT INTO document_events (id, transaction_id, kind, detail) VALUES ($1, $2, $3, $4)', [
    await newRowId('document_events'),
    invoiceId,
    reminder ? 'reminder' : 'emailed',
    recipients || null,
  ]);
}

const dollars = (cents: number) => `$${formatMoney(cents)}`;

export interface InvoicePrintPageProps {
  kind: PrintedKind;
  id: number;
  // Opened to e-mail: the message is made once, shortly after the page shows.
  email: boolean | 'reminder';
  onBack: () => void;
  onEdit: () => void;
  onConvert?: () => void;
}

export function InvoicePrintPage({ kind, id, email, onBack, onEdit, onConvert }: InvoicePrintPageProps) {
  const { company } = useCompany();
  const state = useQuery(() => loadPrinted(kind, id), [kind, id]);
  const data = state.status === 'ok' ? state.data : null;
  const number = data?.txn.reference || String(id);
  const kindName = kind === 'invoice' ? 'Invoice' : (data?.naming.name ?? 'Estimate');
  const title = `${company.name} ${kindName} ${number}`;
  const sender = useDocumentEmail(
    async () => {
      if (!data) throw new Error('The document is still loading.');
      const { txn, customer, totals, settings } = data;
      const reminder = email === 'reminder';
      const payUrl = kind === 'invoice' && onlinePayments(settings).emailButton ? (data.payLink?.url ?? null) : null;
      return {
        message: {
          kind,
          estimateName: data.naming.name,
          reminder,
          pastDue: !!txn.dueDate && txn.dueDate < today(),
          greetingName: customer?.name ?? '',
          number,
          amount: dollars(totals.total),
          date: txn.dueDate && (kind === 'estimate' || totals.total !== 0) ? formatLongDate(txn.dueDate) : null,
          companyName: company.name,
          payUrl,
          signature: settings.email_signature ?? '',
        },
        fileName: title,
        recipients: txn.payeeId ? await invoiceRecipients(txn.payeeId) : [],
        more: kind === 'invoice' ? await emailAttachmentPaths(id) : null,
      };
    },
    async (recipients) => {
      if (kind === 'invoice') await recordEmailed(id, email === 'reminder', recipients);
      else await recordEstimateEmailed(id, recipients);
    },
  );
  // Opened by "Save and email PDF", "Email invoice" or "Send reminder".
  useEmailOnOpen(email, data !== null, sender.send);

  return (
    <div className="invoice-print-page">
      <DocumentToolbar
        onBack={onBack}
        email={sender}
        printTitle={title}
        badge={data?.estimateStatus && <span className="badge">{data.estimateStatus}</span>}
        actions={
          <>
            <button type="button" onClick={onEdit}>
              {kind === 'invoice' ? 'Edit invoice' : `Edit ${kindName}`}
            </button>
            {kind === 'estimate' && data && !data.invoiced && onConvert && (
              <button type="button" onClick={onConvert}>
                Convert to invoice
              </button>
            )}
          </>
        }
      />
      {data && !company.address && (
        <p className="muted document-tip no-print">
          {`Tip: add your business address, email, and phone in Company settings (click your company name at the top left) so they appear on ${kind === 'invoice' ? 'invoices' : data.naming.plural.toLowerCase()}.`}
        </p>
      )}
      {!data ? <PageStatus state={state} /> : <PrintedDocument kind={kind} kindName={kindName} number={number} data={data} />}
    </div>
  );
}

type PrintedData = Awaited<ReturnType<typeof loadPrinted>>;

function PrintedDocument({ kind, kindName, number, data }: { kind: PrintedKind; kindName: string; number: string; data: PrintedData }) {
  const { company } = useCompany();
  const { txn, customer, totals, payLink, settings } = data;
  const lines = printedLines(txn.splits, data.productName);
  const hasTax = totals.tax !== null;
  const terms = kind === 'invoice' ? printedTerms(txn.date, txn.dueDate) : null;
  const shipTo = txn.shipTo || customer?.ship_address || null;
  const customFields = customer ? Object.entries(readCustomFields(customer)) : [];
  const showsLink = payLink !== null && onlinePayments(settings).pdfLink;
  return (
    <DocumentArticle>
      <div className="document-head">
        <CompanyBlock company={company} settings={settings} />
        <div>
          <div className="document-kind">{kindName}</div>
          <div>{`${kindName} #${number}`}</div>
          <DocumentField label="Date">{formatLongDate(txn.date)}</DocumentField>
          {txn.dueDate && <DocumentField label={kind === 'invoice' ? 'Due' : 'Expires'}>{formatLongDate(txn.dueDate)}</DocumentField>}
          {terms && <DocumentField label="Terms">{terms}</DocumentField>}
        </div>
      </div>
      <div className="document-head">
        <PartyBlock
          className="bill-to"
          label="Bill to"
          name={customer?.name ?? ''}
          contact={customer?.contact_name}
          address={customer?.address}
          email={customer?.email}
        />
        {shipTo && (
          <PartyBlock
            className="ship-to"
            label="Ship to"
            name={customer?.name ?? ''}
            address={shipTo}
            note={DELIVERY_METHODS.find((m) => m.value === txn.delivery)?.printed}
          />
        )}
        {customFields.length > 0 && (
          <dl className="custom-fields">
            {customFields.map(([name, value]) => (
              <div key={name}>
                <dt>{name}</dt>
                <dd>{value}</dd>
              </div>
            ))}
          </dl>
        )}
      </div>
      <table aria-label="Lines">
        <thead>
          <tr>
            <th>Description</th>
            <th className="num">Qty</th>
            <th className="num">Rate</th>
            <th className="num">Amount</th>
            {hasTax && <th aria-label="Tax" />}
          </tr>
        </thead>
        <tbody>
          {lines.map((line, i) => (
            <tr key={i}>
              <ItemCell productName={line.productName} description={line.description} />
              <td className="num">{line.quantity}</td>
              <td className="num">{formatMoney(line.rate)}</td>
              <td className="num">{formatMoney(line.amount)}</td>
              {hasTax && <td title={line.taxable ? 'Taxable' : undefined}>{line.taxable ? 'T' : ''}</td>}
            </tr>
          ))}
        </tbody>
      </table>
      <dl className="document-totals">
        {hasTax && (
          <>
            <dt>Subtotal</dt>
            <dd>{dollars(totals.subtotal)}</dd>
            <dt>{salesTaxLabel(data.rate, txn.taxState ?? null)}</dt>
            <dd>{dollars(totals.tax ?? 0)}</dd>
          </>
        )}
        <dt>Total</dt>
        <dd>{dollars(totals.total)}</dd>
        {kind === 'invoice' && totals.payments !== 0 && (
          <>
            <dt>Payments and credits</dt>
            <dd>{`−${dollars(totals.payments)}`}</dd>
          </>
        )}
        {kind === 'invoice' && (
          <>
            <dt>Balance due</dt>
            <dd>{dollars(totals.balance)}</dd>
          </>
        )}
      </dl>
      {payLink && (showsLink || payLink.qr) && (
        <div className="pay-online">
          {payLink.qr && <img src={payLink.qr} alt="QR code of the pay link" />}
          <div>
            <strong>Pay online</strong>
            {showsLink && <div>{payLink.url}</div>}
            <div>{payOnlineText(payLink.options, showsLink, payLink.qr !== null)}</div>
          </div>
        </div>
      )}
      <MessageAndFooter message={txn.memo} footer={kind === 'invoice' ? settings.invoice_footer : settings.estimate_footer} />
    </DocumentArticle>
  );
}
