import { useEffect, useMemo, useState, type ReactNode } from 'react';
import { formatDate, formatMoney, parseMoney, today } from '../format';
import { loadProducts, ProductDialog, type ProductRow } from '../inventory';
import {
  deleteTransaction,
  fillMissingAddress,
  lastInvoiceDelivery,
  loadPayees,
  type AccountRow,
  type PayeeRow,
  type SavedTransaction,
  type TransactionInput,
} from '../ledger';
import { fileNameOfPath, pickOpenPaths, readDocument } from '../attachments';
import { CustomerVendorForm } from '../payees';
import { creditProblem } from '../purchases';
import {
  TaxRateSelect,
  creditOfferText,
  customerCategory,
  deleteEstimate,
  defaultIncomeAccountId,
  DELIVERY_METHODS,
  documentRecord,
  documentStatus,
  DOCUMENT_STATUS_LABELS,
  formatRatePpm,
  documentTitle,
  dueDateAfter,
  invoiceFill,
  INVOICE_FILE_EXTENSIONS,
  INVOICE_FILE_FILTER,
  looksLikeInvoice,
  parseInvoiceText,
  readingDifferences,
  negateSplits,
  NO_TAX_REASONS,
  openInvoicesOf,
  parseUsAddress,
  receivableAccountId,
  saveProblems,
  startingRateId,
  summarizeDocumentLines,
  taxQuestion,
  taxRowText,
  termsUntil,
  TERMS_PRESETS,
  useAutomaticTax,
  type FormLine,
  type InvoiceReading,
  type OpenDocument,
  type SalesMode,
  type TaxSpec,
} from '../sales';
import { ComboBox, DateField, Dialog, type ComboOption } from '../ui';
import { AlreadyEnteredNotice, useAlreadyEntered } from './AlreadyEnteredNotice';
import { BillableLinks } from './BillableDialogs';
import { OpenQuotes, type QuoteUse } from './OpenQuotes';
import { documentProjectOf, followProject, SalesProjectField, useSalesProjects } from './SalesProjectField';
import { CreditStatusLine } from './BillStatus';
import { DroppedInvoiceBanner, useDroppedInvoice } from './DroppedInvoiceBanner';
import { useInvoiceOutput, type AfterSave, type OpenPrintedInvoice } from './invoiceOutput';
import { CreditApplyTable, useCreditRows } from './CreditApplyTable';
import { EntryEffects, TransactionFormShell, useFormAttachments, useFormSave } from '../formShell';
import { creditOffer, customerPrice, invoiceStart, lineWithProduct, linesForCustomer, takenEstimate } from './invoiceLoad';
import { overpaidChoices, saveEstimateFromForm, saveInvoice, type OverpaidChoice, type OverpaidPlan } from './invoiceSave';
import { SalesLinesEditor } from './SalesLinesEditor';
import type { SalesFormData } from './salesFormData';

export interface InvoiceFormProps {
  mode: SalesMode;
  accounts: AccountRow[];
  payees: PayeeRow[];
  editing: SavedTransaction | null;
  data: SalesFormData;
  presetCustomerId: number | null;
  copyOf?: { txn: TransactionInput; label: string } | null;
  // An estimate being converted: its lines become the new invoice's.
  fromEstimate?: { id: number; txn: TransactionInput } | null;
  onClose: (message?: string) => void;
  onSaveAndNew: (message: string | null) => void;
  onOpenTransaction: (id: number) => void;
  onNewForm: (kind: string, payeeId: number | null, options?: { docId?: number | null }) => void;
  onPrint?: OpenPrintedInvoice;
  // Shown before the header's actions of a saved document (an estimate's status).
  headerBadge?: ReactNode;
}

interface Overpaid {
  excess: number;
  paid: number;
  total: number;
  others: OpenDocument[];
  choice: OverpaidChoice;
  targetId: number | null;
  after: AfterSave;
}

const savedTax = (txn: TransactionInput, credit: boolean) => {
  const split = txn.splits.find((s) => s.taxRateId != null);
  return split ? (credit ? split.amount : -split.amount) : 0;
};

const documentNumberText = (doc: OpenDocument) => `${doc.number ? `${doc.number} · ` : ''}${formatDate(doc.date)} · ${formatMoney(doc.open)} open`;

// Invoices and credit memos: the customer and their defaults, number, dates
// and terms, lines, sales tax (manual or looked up by address), a credit's
// applications, and saving with what the customer already paid or is owed.
export function InvoiceForm(props: InvoiceFormProps) {
  const { mode, accounts, payees, editing, data: loadedData, presetCustomerId, copyOf = null, fromEstimate = null, onClose, onSaveAndNew, onOpenTransaction, onNewForm, onPrint } = props;
  // The tax set-up dialogs of the tax select can change the rates and settings the form read.
  const [data, setData] = useState(loadedData);
  const credit = mode === 'credit_memo';
  const estimate = mode === 'estimate';
  const naming = data.naming;
  const editingId = editing?.id ?? null;
  const [extraCustomers, setExtraCustomers] = useState<PayeeRow[]>([]);
  const customers = useMemo(() => [...payees, ...extraCustomers].filter((p) => p.is_customer === 1), [payees, extraCustomers]);
  const receivableId = receivableAccountId(accounts);
  const incomeDefault = defaultIncomeAccountId(accounts);
  const source = editing?.txn ?? fromEstimate?.txn ?? copyOf?.txn ?? null;

  const [start] = useState(() => invoiceStart({ mode, data, customers, presetCustomerId, incomeDefault, editing, source }));
  const [customerId, setCustomerId] = useState<number | null>(start.customerId);
  const [number, setNumber] = useState(start.number);
  const [date, setDate] = useState(start.date);
  const [terms, setTerms] = useState<number | null>(start.terms);
  const [customTerms, setCustomTerms] = useState(false);
  const [dueDate, setDueDate] = useState(start.dueDate);
  const [lines, setLines] = useState<FormLine[]>(start.lines);
  const [rateId, setRateId] = useState<number | null>(start.rateId);
  const [shipTo, setShipTo] = useState(start.shipTo);
  const [shipTouched, setShipTouched] = useState(false);
  const [delivery, setDelivery] = useState(start.delivery);
  const [reason, setReason] = useState(start.reason);
  const [remember, setRemember] = useState(start.remember);
  const [memo, setMemo] = useState(start.memo);
  const [priceNotes, setPriceNotes] = useState<Record<number, string>>({});
  const [triedToSave, setTriedToSave] = useState(false);
  const [products, setProducts] = useState<ProductRow[]>(data.products);
  const [addingProduct, setAddingProduct] = useState<{ key: number; name: string } | null>(null);
  const projects = useSalesProjects();
  const [projectId, setProjectId] = useState<number | null>(() => documentProjectOf(start.lines));
  // The estimate this invoice fills, marked invoiced once the invoice saves.
  const [linkedEstimate, setLinkedEstimate] = useState<{ id: number; number: string } | null>(
    fromEstimate ? { id: fromEstimate.id, number: fromEstimate.txn.reference ?? '' } : null,
  );
  const [quotesDismissed, setQuotesDismissed] = useState<number[]>([]);
  // A credit memo applies to the customer's open invoices.
  const [creditRows, setCreditRows] = useCreditRows(credit ? openInvoicesOf : null, customerId, editingId);
  const [offer, setOffer] = useState<{ credits: OpenDocument[]; total: number } | null>(null);
  const [offerTicked, setOfferTicked] = useState(true);
  const [overpaid, setOverpaid] = useState<Overpaid | null>(null);
  const [addressBox, setAddressBox] = useState<string | null>(null);
  const [addedAddress, setAddedAddress] = useState<string | null>(null);
  const [imported, setImported] = useState<InvoiceReading | null>(null);
  const [newCustomer, setNewCustomer] = useState<string | null>(null);
  const { saving, message, setMessage, attempt } = useFormSave();
  const attachments = useFormAttachments(editingId);

  const customer = customers.find((c) => c.id === customerId) ?? null;
  const customerAddress = addedAddress ?? customer?.address ?? null;
  const rate = data.rates.find((r) => r.id === rateId) ?? null;
  const isAuto = rate?.is_auto === 1;
  const taxCodes = useMemo(() => new Map(products.map((p) => [p.id, p.tax_code])), [products]);
  const question = taxQuestion({
    companyName: data.companyName,
    companyAddress: data.companyAddress,
    companyRef: data.companyRef,
    registeredStates: data.registeredStates,
    date,
    delivery,
    shipTo,
    customerChosen: customerId !== null,
    customerAddress,
    lines,
    taxCodeOf: (id) => taxCodes.get(id),
  });
  const savedState = editing?.txn.taxState ?? null;
  const auto = useAutomaticTax({
    isAuto,
    ready: true,
    question,
    lineCount: lines.length,
    saved: editing && savedState ? { state: savedState, tax: savedTax(editing.txn, credit) } : null,
    estimate,
  });
  let taxSpec: TaxSpec | null = null;
  if (rate) {
    taxSpec = { rateId: rate.id, ratePpm: rate.rate_ppm, accountId: rate.account_id };
    if (isAuto) {
      if (auto.keepSaved && editing) taxSpec.fixedTax = savedTax(editing.txn, credit);
      else taxSpec.lineRates = auto.rates ?? new Array<number>(lines.length).fill(0);
    }
  }
  const summary = summarizeDocumentLines(receivableId, lines, taxSpec, credit);

  const paid = data.payments.reduce((sum, p) => sum + p.amount, 0);
  const offerAmount = offer && offerTicked ? Math.min(offer.total, summary.total) : 0;
  const applied = creditRows.reduce((sum, r) => sum + (parseMoney(r.amount) ?? 0), 0);
  const already = useAlreadyEntered(
    { kind: mode, payeeId: customerId, reference: number.trim() || null, date, total: summary.total > 0 ? summary.total : null, id: editingId },
    (id) => payees.find((p) => p.id === id)?.name ?? null,
  );

  // A new plain invoice offers the customer's open credit.
  useEffect(() => {
    let live = true;
    setOffer(null);
    if (credit || estimate || editingId !== null || copyOf || customerId === null) return;
    creditOffer(customerId)
      .then((found) => live && setOffer(found))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [credit, estimate, editingId, copyOf, customerId]);

  const chooseCustomer = async (id: number | null, added: PayeeRow | null = null) => {
    setCustomerId(id);
    const project = projects.find((p) => p.id === projectId);
    if (project && project.customer_id !== id) chooseProject(null);
    if (editingId !== null) return;
    const chosen = added ?? customers.find((c) => c.id === id) ?? null;
    const days = chosen?.terms_days ?? terms ?? 0;
    if (!credit && !estimate) {
      setTerms(days);
      setDueDate(dueDateAfter(date, days));
    }
    setRateId(startingRateId(chosen, data.rates, data.defaultRateId));
    setShipTo(chosen?.ship_address ?? '');
    setRemember(Boolean(chosen?.ship_address));
    setDelivery('');
    setReason(chosen?.tax_exempt ? 'exempt' : '');
    setAddedAddress(null);
    setLines((current) => linesForCustomer(current, chosen, customer, incomeDefault));
    if (chosen && !copyOf && !credit) {
      const last = await lastInvoiceDelivery(chosen.id).catch(() => null);
      if (last) setDelivery((current) => current || last);
    }
  };

  const chooseProject = (next: number | null) => {
    setLines((current) => followProject(current, projectId, next));
    setProjectId(next);
  };

  // Takes an estimate's lines (replacing the form's or after those with
  // text), its tax rate and, into an empty memo, its message; or only links it.
  const takeEstimate = async (estimateId: number, use: QuoteUse) => {
    const quote = await takenEstimate(estimateId, use);
    if (!quote) {
      setMessage({ kind: 'error', text: 'That quote no longer exists.' });
      return;
    }
    setLinkedEstimate({ id: quote.id, number: quote.number });
    const { taken } = quote;
    if (taken.use === 'link') return;
    setLines((current) => (taken.use === 'replace' ? taken.lines : [...current.filter((l) => l.description.trim() !== '' || l.rate.trim() !== ''), ...taken.lines]));
    if (taken.rateId !== null) setRateId(taken.rateId);
    if (memo.trim() === '' && taken.memo) setMemo(taken.memo);
  };

  const chooseProduct = async (key: number, productId: number | null, list: readonly ProductRow[] = products) => {
    const product = list.find((p) => p.id === productId) ?? null;
    setPriceNotes(({ [key]: _dropped, ...rest }) => rest);
    if (!product) {
      setLines((current) => current.map((l) => (l.key === key ? { ...l, productId: null } : l)));
      return;
    }
    setLines((current) => current.map((l) => (l.key === key ? lineWithProduct(l, product) : l)));
    if (!customer) return;
    const price = await customerPrice(customer, product, editingId);
    if (!price) return;
    setLines((current) => current.map((l) => (l.key === key ? { ...l, rate: price.rate } : l)));
    setPriceNotes((notes) => ({ ...notes, [key]: price.note }));
  };

  const readInvoice = (text: string) => parseInvoiceText(text, customers, data.companyName, products);
  // Fills a new invoice from a PDF or photo of one chosen in the open panel.
  const importInvoice = async () => {
    const [path] = await pickOpenPaths({ multiple: false, filterName: INVOICE_FILE_FILTER, extensions: [...INVOICE_FILE_EXTENSIONS] });
    if (!path) return;
    const name = fileNameOfPath(path);
    setMessage({ kind: 'ok', text: `Reading ${name}…` });
    const reading = readInvoice(await readDocument(path).catch(() => ''));
    if (!looksLikeInvoice(reading)) {
      setMessage({ kind: 'error', text: `Couldn't find an invoice in ${name}.` });
      return;
    }
    await fillFrom(reading, name);
  };
  const [dropped, dismissDropped] = useDroppedInvoice(mode === 'invoice' && editingId === null && !copyOf, attachments.pending, readInvoice, (reading) =>
    reading.customerId === null ? null : (customers.find((c) => c.id === reading.customerId)?.name ?? null),
  );

  const fillFrom = async (reading: InvoiceReading, name: string) => {
    const matched = customers.find((c) => c.id === reading.customerId) ?? null;
    if (matched) await chooseCustomer(matched.id);
    const category = customerCategory(matched ?? customer, incomeDefault);
    const incomeOf = (id: number) => products.find((p) => p.id === id)?.income_account_id;
    const fill = invoiceFill(reading, { date, terms: matched?.terms_days ?? terms, customerCategory: category }, incomeOf, name);
    if (fill.number) setNumber(fill.number);
    setDate(fill.date);
    setTerms(fill.terms);
    setDueDate(fill.dueDate);
    if (fill.lines) setLines(fill.lines);
    setImported(reading);
    setMessage({ kind: 'ok', text: fill.message });
  };

  const changeDate = (value: string) => {
    setDate(value);
    if (terms !== null && value) setDueDate(dueDateAfter(value, terms));
  };

  const problems = saveProblems({
    mode,
    estimateName: data.naming.name,
    customerId,
    number,
    summary,
    creditProblem: credit ? creditProblem(creditRows, summary.total, 0, 'invoice') : null,
    shipTo,
    delivery,
    tax: auto,
  });

  const finishSave = async (then: AfterSave, overpaidPlan: OverpaidPlan | null): Promise<boolean> => {
    const record = documentRecord({
      mode,
      date,
      dueDate,
      number,
      memo,
      customerId: customerId!,
      shipTo,
      delivery,
      reason,
      summary,
      tax: auto,
      savedTaxState: savedState,
      applications: creditRows
        .map((r) => ({ invoiceId: r.invoiceId, amount: parseMoney(r.amount) ?? 0 }))
        .filter((a) => a.amount > 0),
    });
    const name = customer?.name ?? '';
    if (mode === 'estimate') {
      const payeeName = (id: number | null | undefined) => payees.find((p) => p.id === id)?.name ?? (id == null ? 'none' : '?');
      const text = await saveEstimateFromForm(record, editing, payeeName, naming.name, name, summary.total);
      if (then === 'new') onSaveAndNew(text);
      else onClose(text);
      return true;
    }
    const { id, text } = await saveInvoice({
      mode,
      editingId,
      record,
      customer,
      total: summary.total,
      applied,
      shipTo,
      rememberShipTo: remember,
      estimateId: linkedEstimate?.id ?? null,
      creditOffer: offer && offerTicked ? { credits: offer.credits, amount: offerAmount } : null,
      overpaid: overpaidPlan,
      files: editingId === null ? attachments.filesToSave() : [],
    });
    if (editingId === null) attachments.clearPending();
    if (output.afterSave(then, id, text)) return true;
    if (then === 'new') onSaveAndNew(text);
    else onClose(text);
    if (overpaid?.choice === 'move') onNewForm('invoice', customerId);
    return true;
  };

  const save = async (then: AfterSave): Promise<boolean> => {
    setTriedToSave(true);
    if (problems.length > 0) {
      setMessage({ kind: 'error', text: problems[0] });
      return false;
    }
    if (!already.confirmSave()) return false;
    if (!credit && editingId !== null && paid > summary.total) {
      const choices = await overpaidChoices(customerId, editingId);
      setOverpaid({ excess: paid - summary.total, paid, total: summary.total, ...choices, after: then });
      return false;
    }
    return attempt(() => finishSave(then, null));
  };

  const saveOverpaid = async () => {
    if (!overpaid || editingId === null) return;
    const target = overpaid.choice === 'apply' ? (overpaid.others.find((d) => d.id === overpaid.targetId) ?? null) : null;
    const ok = await attempt(() => finishSave(overpaid.after, { excess: overpaid.excess, target }));
    if (ok || !saving) setOverpaid(null);
  };

  const output = useInvoiceOutput(mode === 'invoice', editingId, (after) => void save(after), onPrint, onClose);
  const noun = credit ? 'credit memo' : estimate ? naming.name.toLowerCase() : 'invoice';
  const title = documentTitle(mode, editingId !== null, number.trim(), data.naming.name, fromEstimate ? (fromEstimate.txn.reference ?? '') : null, copyOf?.label ?? null);
  const snapshot = JSON.stringify([customerId, number, date, terms, dueDate, memo, rateId, shipTo, delivery, reason, remember, lines.map(({ key: _key, ...rest }) => rest)]);
  const customerOptions = useMemo<ComboOption[]>(
    () => customers.filter((c) => c.is_active === 1 || c.id === customerId).map((c) => ({ id: c.id, name: c.name })),
    [customers, customerId],
  );
  const shipWarning = (shipTouched || (triedToSave && isAuto)) && shipTo.trim() !== '' && parseUsAddress(shipTo) === null;
  const showReason = (summary.subtotal > 0 && !rate) || (isAuto && summary.tax === 0 && auto.problem === null);
  const taxTexts = isAuto
    ? lines.map((l, i) => {
        if (auto.keepSaved) return l.taxable ? 'Yes' : 'No';
        const lineRate = auto.rates?.[i];
        if (lineRate === undefined || auto.rates === null) return '';
        return lineRate > 0 ? formatRatePpm(lineRate) : 'No';
      })
    : [];
  const status = editingId !== null && mode === 'invoice' ? documentStatus(summary.total, paid, dueDate, today()) : null;

  return (
    <>
      <TransactionFormShell
        title={title}
        editingId={editingId}
        noun={noun}
        saving={saving}
        message={message}
        onSubmit={() => save('close')}
        saveAndNew={() => save('new')}
        onCancel={() => onClose()}
        onDelete={async () => {
          if (estimate) await deleteEstimate(editingId!);
          else await deleteTransaction(editingId!);
          onClose(credit ? 'Deleted the credit memo.' : `Deleted ${noun} ${number.trim()}.`);
        }}
        deleteNote={estimate ? `This permanently removes the ${noun}. Your books don't change. This can't be undone.` : undefined}
        history={!estimate}
        bankIds={estimate ? [] : undefined}
        attachments={estimate ? undefined : attachments.panel}
        headerActions={
          <>
            {props.headerBadge}
            {output.headerActions}
          </>
        }
        saveOptions={[
          ...output.saveOptions,
          ...(mode === 'invoice' && editingId === null && !copyOf ? [{ label: 'Import invoice from PDF…', onSelect: () => void importInvoice() }] : []),
        ]}
        snapshot={snapshot}
        aboveForm={
          <>
            <AlreadyEnteredNotice notice={already.notice} onOpen={onOpenTransaction} />
            <DroppedInvoiceBanner
              dropped={dropped}
              replaces={customerId !== null || lines.some((l) => l.description.trim() !== '' || l.rate.trim() !== '')}
              onDismiss={dismissDropped}
              onFill={(file, keep) => {
                dismissDropped();
                if (!keep) attachments.removePending(file.path);
                void fillFrom(file.reading, file.name);
              }}
            />
          </>
        }
      >
        {status && (
          <p className="document-status">
            <span className={`badge status-${status}`}>{DOCUMENT_STATUS_LABELS[status]}</span>{' '}
            {data.payments.length > 0 ? (
              <>
                {`Paid ${formatMoney(paid)} of ${formatMoney(summary.total)} `}
                {data.payments.map((p) => (
                  <button key={p.payment_id} type="button" className="link-button" onClick={() => onOpenTransaction(p.payment_id)}>
                    {`${formatMoney(p.amount)} on ${formatDate(p.date)}`}
                  </button>
                ))}
                {paid > summary.total
                  ? ` · ${formatMoney(paid - summary.total)} more than the new total; you'll choose where it goes when you save`
                  : ` · Balance due ${formatMoney(summary.total - paid)}`}
              </>
            ) : (
              `Balance due ${formatMoney(summary.total)}`
            )}
          </p>
        )}
        {credit && editingId !== null && (
          <CreditStatusLine
            creditId={editingId}
            total={summary.total}
            refundLabel="Refund it"
            onRecordRefund={customerId === null ? undefined : () => onNewForm('refund', customerId, { docId: editingId })}
          />
        )}
        <div className="field-row">
          <label className="field">
            <span>Customer</span>
            <ComboBox
              options={customerOptions}
              selectedId={customerId}
              onSelect={(id) => void chooseCustomer(typeof id === 'number' ? id : null)}
              placeholder="Type a customer name…"
              ariaLabel="Customer"
              autoFocus={editingId === null && customerId === null}
              onCreate={(name) => setNewCustomer(name)}
              createLabel="Add new customer"
            />
          </label>
          <SalesProjectField projects={projects} customerId={customerId} projectId={projectId} onChoose={chooseProject} />
          <label className="field narrow">
            <span>{credit ? 'Credit memo #' : estimate ? `${naming.name} #` : 'Invoice #'}</span>
            <input value={number} placeholder={credit ? 'Optional' : undefined} onChange={(e) => setNumber(e.target.value)} />
          </label>
        </div>
        {customer && (
          <div className="field-row addresses align-top">
            <div className="field">
              <span>Bill to</span>
              {customerAddress ? (
                <p className="address">{customerAddress}</p>
              ) : addressBox === null ? (
                <button type="button" className="link-button" onClick={() => setAddressBox('')}>
                  + Add address
                </button>
              ) : (
                <div>
                  <textarea
                    rows={3}
                    aria-label={`${customer.name}'s address`}
                    placeholder={'123 Main St.\nAnywhere, VA 23005'}
                    value={addressBox}
                    onChange={(e) => setAddressBox(e.target.value)}
                  />
                  <button
                    type="button"
                    className="secondary"
                    onClick={async () => {
                      await fillMissingAddress(customer.id, addressBox);
                      setAddedAddress(addressBox.trim() || null);
                      setAddressBox(null);
                    }}
                  >
                    Save
                  </button>
                  <button type="button" className="secondary" onClick={() => setAddressBox(null)}>
                    Cancel
                  </button>
                </div>
              )}
              {customer.email && <p className="muted">{customer.email}</p>}
            </div>
            {!credit && (
              <label className="field">
                <span>Ship to</span>
                <textarea
                  rows={3}
                  value={shipTo}
                  placeholder={shipToPlaceholder(data.companyAddress)}
                  onChange={(e) => {
                    setShipTo(e.target.value);
                    if (customer.ship_address && e.target.value !== customer.ship_address) setRemember(false);
                  }}
                  onBlur={() => setShipTouched(true)}
                />
                {shipWarning && <span className="form-warning">Format: Street address / City, ST ZIP</span>}
                {(customer.ship_address || shipTo.trim()) && (
                  <label className="check">
                    <input type="checkbox" checked={remember} onChange={(e) => setRemember(e.target.checked)} /> Remember address
                  </label>
                )}
              </label>
            )}
          </div>
        )}
        {linkedEstimate ? (
          <p className="notice linked-estimate">
            {`For ${naming.name.toLowerCase()} ${linkedEstimate.number}: it's marked invoiced when you save.`}{' '}
            <button type="button" className="link-button" onClick={() => setLinkedEstimate(null)}>
              Unlink
            </button>
          </p>
        ) : (
          mode === 'invoice' &&
          editingId === null &&
          !copyOf &&
          customer &&
          !quotesDismissed.includes(customer.id) && (
            <OpenQuotes
              customer={customer}
              naming={naming}
              hasLines={lines.some((l) => l.description.trim() !== '' || l.rate.trim() !== '')}
              onDismiss={() => setQuotesDismissed((ids) => [...ids, customer.id])}
              onUse={(id, use) => void takeEstimate(id, use)}
            />
          )
        )}
        <div className="field-row">
          <label className="field narrow">
            <span>{credit || estimate ? 'Date' : 'Invoice date'}</span>
            <DateField value={date} onChange={(e) => changeDate(e.target.value)} required />
          </label>
          {!credit && (
            <>
              {!estimate && (
              <label className="field narrow">
                <span>Terms</span>
                <select
                  value={termsChoice(terms, customTerms)}
                  onChange={(e) => {
                    if (e.target.value === 'custom') return setCustomTerms(true);
                    setCustomTerms(false);
                    const days = Number(e.target.value);
                    setTerms(days);
                    setDueDate(dueDateAfter(date, days));
                  }}
                >
                  {terms === null && !customTerms && <option value="none">—</option>}
                  {TERMS_PRESETS.map((t) => (
                    <option key={t.days} value={t.days}>
                      {t.label}
                    </option>
                  ))}
                  <option value="custom">Custom…</option>
                </select>
              </label>
              )}
              {!estimate && termsChoice(terms, customTerms) === 'custom' && (
                <label className="field narrow">
                  <span>Net</span>
                  <input
                    aria-label="Days until due"
                    inputMode="numeric"
                    value={terms ?? ''}
                    onChange={(e) => {
                      const days = Number(e.target.value);
                      if (!/^\d{1,4}$/.test(e.target.value) || days > 3650) return;
                      setTerms(days);
                      setDueDate(dueDateAfter(date, days));
                    }}
                  />
                  <span>days</span>
                </label>
              )}
              <label className="field narrow">
                <span>{estimate ? 'Expires' : 'Due date'}</span>
                <DateField
                  value={dueDate}
                  onChange={(e) => {
                    setDueDate(e.target.value);
                    if (!estimate) setTerms(e.target.value ? termsUntil(date, e.target.value) : null);
                  }}
                />
              </label>
              <label className="field narrow">
                <span>Delivery</span>
                <select value={delivery} onChange={(e) => setDelivery(e.target.value)}>
                  <option value="">{shipTo.trim() ? 'Choose…' : 'Not set'}</option>
                  {DELIVERY_METHODS.map((d) => (
                    <option key={d.value} value={d.value}>
                      {d.label}
                    </option>
                  ))}
                </select>
                {isAuto && question.assumedPickup && !delivery && <span className="muted">Taxable by default. Choose how it gets there.</span>}
              </label>
            </>
          )}
        </div>
        <SalesLinesEditor
          accounts={accounts}
          products={products}
          lines={lines}
          amounts={summary.amounts}
          lineErrors={triedToSave ? summary.lineErrors : null}
          taxColumn={rate ? (isAuto ? { manual: false, texts: taxTexts } : { manual: true }) : null}
          priceNotes={priceNotes}
          newLineCategory={customerCategory(customer, incomeDefault)}
          projectId={projectId}
          projectName={(id) => projects.find((p) => p.id === id)?.name ?? null}
          onChange={setLines}
          onProduct={(key, id) => void chooseProduct(key, id)}
          onRateTyped={(key) => setPriceNotes(({ [key]: _dropped, ...rest }) => rest)}
          onAddProduct={(key, name) => setAddingProduct({ key, name })}
        />
        {mode === 'invoice' && customer && (
          <BillableLinks
            customer={customer}
            invoiceId={editingId}
            lines={lines}
            project={projects.find((p) => p.id === projectId) ?? null}
            customerCategory={customerCategory(customer, incomeDefault)}
            onLines={setLines}
          />
        )}
        <table className="totals">
          <tbody>
            <tr>
              <th>Subtotal</th>
              <td className="num">{formatMoney(summary.subtotal)}</td>
            </tr>
            <tr className="tax-row">
              <th>
                <label>
                  <span>Sales tax</span>{' '}
                  <TaxRateSelect rates={data.rates} rateId={rateId} accounts={accounts} allowSetUp onChange={setRateId} onSetUpChanged={(setUp) => setData((d) => ({ ...d, ...setUp }))} />
                </label>{' '}
                <span className={triedToSave && isAuto && auto.problem ? 'form-error tax-text' : 'muted tax-text'} title={auto.lookup.status === 'error' ? auto.lookup.message : undefined}>
                  {taxRowText(rate, summary, auto, savedState)}
                </span>
                {showReason &&
                  (isAuto && question.notCollectedIn ? (
                    <span className="muted">{` Not registered in ${question.notCollectedIn}`}</span>
                  ) : (
                    <label>
                      {' '}
                      <select aria-label="Reason" title="Why there's no sales tax" value={reason} onChange={(e) => setReason(e.target.value)}>
                        <option value="">None given</option>
                        {NO_TAX_REASONS.filter((r) => r.value !== 'not_collected' || reason === 'not_collected').map((r) => (
                          <option key={r.value} value={r.value}>
                            {r.label}
                          </option>
                        ))}
                      </select>
                    </label>
                  ))}
              </th>
              <td className="num">{formatMoney(summary.tax)}</td>
            </tr>
            <tr className="total-row">
              <th>Total</th>
              <td className="num" aria-label="Total">
                {formatMoney(summary.total)}
              </td>
            </tr>
            {offer && offerTicked && (
              <>
                <tr>
                  <th>Credit applied</th>
                  <td className="num">{formatMoney(-offerAmount)}</td>
                </tr>
                <tr>
                  <th>Balance due</th>
                  <td className="num">{formatMoney(summary.total - offerAmount)}</td>
                </tr>
              </>
            )}
          </tbody>
        </table>
        {offer && customer && (
          <label className="check credit-offer">
            <input type="checkbox" checked={offerTicked} onChange={(e) => setOfferTicked(e.target.checked)} />{' '}
            {creditOfferText(customer.name, offer.total, summary.total)}
          </label>
        )}
        {credit && customer && (
          <CreditApplyTable
            document="invoice"
            rows={creditRows}
            total={summary.total}
            onChange={setCreditRows}
            emptyText={`${customer.name} has no open invoices. The credit stays available to apply later or to refund.`}
          />
        )}
        <label className="field">
          <span>{`Message on ${credit ? 'credit memo' : estimate ? naming.name.toLowerCase() : 'invoice'}`}</span>
          <textarea rows={2} placeholder="Thank you for your business!" value={memo} onChange={(e) => setMemo(e.target.value)} />
        </label>
        {imported && <ImportedDifferences reading={imported} total={summary.total} onAddCustomer={setNewCustomer} />}
        {estimate ? (
          <p className="muted">{`${naming.plural} don't change your books. Convert one to an invoice when the customer accepts.`}</p>
        ) : (
          <EntryEffects
            title={credit ? 'What this credit memo does' : 'What this invoice does'}
            accounts={accounts}
            splits={credit ? negateSplits(summary.preview) : summary.preview}
          />
        )}
      </TransactionFormShell>
      {newCustomer !== null && (
        <CustomerVendorForm
          role="customer"
          customer={null}
          initialName={newCustomer}
          onClose={async (_message, id) => {
            setNewCustomer(null);
            if (id === undefined) return;
            const added = (await loadPayees().catch(() => [])).find((p) => p.id === id) ?? { ...EMPTY_CUSTOMER, id, name: newCustomer };
            setExtraCustomers((list) => [...list, added]);
            setImported((reading) => (reading ? { ...reading, customerId: id, customerName: null } : reading));
            await chooseCustomer(id, added);
          }}
        />
      )}
      {addingProduct && (
        <ProductDialog
          product={null}
          initialName={addingProduct.name}
          accounts={accounts}
          categories={[]}
          onClose={async (_message, id) => {
            const key = addingProduct.key;
            setAddingProduct(null);
            if (id === undefined) return;
            const fresh = await loadProducts().catch(() => products);
            setProducts(fresh);
            await chooseProduct(key, id, fresh);
          }}
        />
      )}
      {output.dialog}
      {overpaid && customer && (
        <OverpaidDialog
          overpaid={overpaid}
          customer={customer.name}
          canMove
          busy={saving}
          onChange={setOverpaid}
          onCancel={() => setOverpaid(null)}
          onSave={() => void saveOverpaid()}
        />
      )}
    </>
  );
}

function termsChoice(terms: number | null, custom: boolean): string {
  if (custom) return 'custom';
  if (terms === null) return 'none';
  return TERMS_PRESETS.some((t) => t.days === terms) ? String(terms) : 'custom';
}

function shipToPlaceholder(companyAddress: string | null): string {
  const company = parseUsAddress(companyAddress ?? '');
  return `123 Main St.\nAnywhere, ${company?.state ?? 'ST'} ${company?.zip ?? '12345'}`;
}

function OverpaidDialog(props: {
  overpaid: Overpaid;
  customer: string;
  canMove: boolean;
  busy: boolean;
  onChange: (overpaid: Overpaid) => void;
  onCancel: () => void;
  onSave: () => void;
}) {
  const { overpaid, customer, canMove, busy, onChange, onCancel, onSave } = props;
  const amount = formatMoney(overpaid.excess);
  const target = overpaid.others.find((d) => d.id === overpaid.targetId) ?? null;
  const choose = (choice: OverpaidChoice) => onChange({ ...overpaid, choice });
  return (
    <Dialog open onClose={onCancel} className="dialog overpaid-dialog">
      <h2 className="dialog-title">{`Where should the extra ${amount} go?`}</h2>
      <div className="dialog-body">
        <p>{`${customer} has paid ${formatMoney(overpaid.paid)} on this invoice, and its new total is ${formatMoney(overpaid.total)}. The payments stay as they were received; only what they pay changes.`}</p>
        <label className="check">
          <input type="radio" name="overpaid" checked={overpaid.choice === 'apply'} disabled={overpaid.others.length === 0} onChange={() => choose('apply')} />{' '}
          Apply it to another open invoice
          {overpaid.others.length === 0 && ` (${customer} has no other open invoices)`}
        </label>
        {overpaid.others.length > 0 && (
          <select
            aria-label="Open invoice"
            value={overpaid.targetId ?? ''}
            onChange={(e) => onChange({ ...overpaid, choice: 'apply', targetId: Number(e.target.value) })}
          >
            {overpaid.others.map((d) => (
              <option key={d.id} value={d.id}>
                {documentNumberText(d)}
              </option>
            ))}
          </select>
        )}
        {overpaid.choice === 'apply' && target && target.open < overpaid.excess && (
          <p className="muted">{`It has ${formatMoney(target.open)} open; the other ${formatMoney(overpaid.excess - target.open)} is kept as credit.`}</p>
        )}
        {canMove && (
          <label className="check">
            <input type="radio" name="overpaid" checked={overpaid.choice === 'move'} onChange={() => choose('move')} /> Move it to a new invoice
            <span className="muted">{` Saves this one, then starts a new invoice for ${customer} with ${amount} already paid.`}</span>
          </label>
        )}
        <label className="check">
          <input type="radio" name="overpaid" checked={overpaid.choice === 'keep'} onChange={() => choose('keep')} /> {`Keep it as ${customer}'s credit`}
          <span className="muted"> Offered on their next invoice, or refund it with New › Refund to customer.</span>
        </label>
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" disabled={busy} onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={busy} onClick={onSave}>
          Save invoice
        </button>
      </div>
    </Dialog>
  );
}

const EMPTY_CUSTOMER = {
  is_active: 1, is_customer: 1, is_vendor: 0, is_employee: 0, default_account_id: null, email: null, phone: null, mobile: null, fax: null,
  other_phone: null, website: null, address: null, ship_address: null, terms_days: null, notes: null, tax_exempt: 0, tax_rate_id: null,
  track_1099: 0, tax_id: null, company_name: null, contact_name: null, cc_email: null, check_name: null, account_number: null,
  credit_limit: null, bank_routing: null, bank_account: null, bank_type: null, custom_fields: null,
};

// After a fill: a customer the reading named but the books don't have, and
// a total that differs from the original's.
function ImportedDifferences({ reading, total, onAddCustomer }: { reading: InvoiceReading; total: number; onAddCustomer: (name: string) => void }) {
  const differences = readingDifferences(reading, total);
  if (!differences.unknownCustomer && !differences.total) return null;
  return (
    <div className="notice imported-differences">
      {differences.unknownCustomer && (
        <p>
          {`“${differences.unknownCustomer}” isn't one of your customers yet.`}{' '}
          <button type="button" className="link-button" onClick={() => onAddCustomer(differences.unknownCustomer!)}>
            {`Add customer “${differences.unknownCustomer}”`}
          </button>
        </p>
      )}
      {differences.total && <p>{differences.total}</p>}
    </div>
  );
}
