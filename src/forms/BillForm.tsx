import { useEffect, useMemo, useRef, useState } from 'react';
import { today } from '../format';
import { deleteTransaction, loadPayees, markAsVendorWrite, suggestedCategory, type AccountRow, type PayeeRow, type SavedTransaction } from '../ledger';
import { CustomerVendorForm, TermsSelect } from '../payees';
import { MakeRecurringDialog } from '../recurring';
import {
  billLinesFromSplits,
  billOwes,
  billRecord,
  billSavedText,
  billSplits,
  creditApplications,
  creditProblem,
  DEFAULT_TERMS_DAYS,
  dueDateFor,
  negateSplits,
  openBillsToPay,
  openOrdersNote,
  openPurchaseOrdersToBill,
  savedTerms,
  sectionedLines,
  termsFromDueDate,
  withCategoryLine,
  type CreditRow,
  type PurchaseLine,
  type PurchaseOrder,
  type SavedSplit,
} from '../purchases';
import { useCompany, useInventoryOn } from '../companyData';
import { ComboBox, DateField, dropTopForm, type ComboOption, type MenuOption } from '../ui';
import { BillStatusLine, CreditStatusLine } from './BillStatus';
import { EntryEffects, type FormAttachments, RECURRING_SAVE_LABEL, saveFormTransaction, TransactionFormShell, useFormAttachments, useFormSave } from '../formShell';
import { AlreadyEnteredNotice, useAlreadyEntered } from './AlreadyEnteredNotice';
import { useLineKeys } from './ExpenseForm';
import { useBillReading, type BillFields } from './BillReading';
import { CreditApplyTable, useCreditRows, type CreditTarget } from './CreditApplyTable';
import { PoToBillDialog } from './PoToBillDialog';
import { PurchaseLinesEditor } from './PurchaseLinesEditor';

const BILL_TYPES = ['expense', 'asset', 'liability', 'equity', 'income'] as const;

export interface BillFormProps {
  kind: 'bill' | 'vendor_credit';
  accounts: AccountRow[];
  payees: PayeeRow[];
  editing: SavedTransaction | null;
  presetVendorId: number | null;
  presetOrderId?: number | null;
  // A file dropped on the bills list, read once the form opens.
  file?: string | null;
  onClose: (message?: string) => void;
  onSaveAndNew: (message: string | null) => void;
  onOpenTransaction: (id: number) => void;
  // Pay bills for this vendor and bill; with plan, dated by the bill's due date.
  onPayBill?: (vendorId: number, billId: number, plan: boolean) => void;
  onRecordRefund?: (vendorId: number, creditId: number) => void;
}

// A vendor credit may apply again what it already applies to a bill.
const openBillsForCredit = (vendorId: number, creditId: number | null): Promise<CreditTarget[]> =>
  openBillsToPay(vendorId, creditId).then((bills) => bills.map((b) => ({ ...b, open: b.open + b.applied_here })));

// What a vendor says is owed (a bill) or owes back (a vendor credit, which
// can be applied to the vendor's open bills).
export function BillForm(props: BillFormProps) {
  const { kind, accounts, editing, presetVendorId, presetOrderId = null, file = null, onClose, onSaveAndNew, onOpenTransaction, onPayBill, onRecordRefund } = props;
  // Vendors added from the vendor field join the list the form was given.
  const [payees, setPayees] = useState(props.payees);
  const [addingVendor, setAddingVendor] = useState<string | null>(null);
  const [recurringFor, setRecurringFor] = useState<{ id: number; message: string } | null>(null);
  const credit = kind === 'vendor_credit';
  const newKey = useLineKeys();
  const editingId = editing?.id ?? null;
  const payableId = accounts.find((a) => a.subtype === 'payable' && a.is_active === 1)?.id ?? null;
  const vendors = useMemo(() => payees.filter((p) => p.is_vendor === 1 || (p.is_customer === 0 && p.is_employee === 0)), [payees]);
  const [start] = useState(() => {
    if (!editing) return { lines: withCategoryLine([], newKey), mainSplitId: null };
    const splits = (credit ? negateSplits(editing.txn.splits) : editing.txn.splits) as SavedSplit[];
    const read = billLinesFromSplits(splits, (id) => accounts.find((a) => a.id === id)?.subtype === 'payable', newKey);
    return { lines: withCategoryLine(read.lines, newKey), mainSplitId: read.mainSplitId };
  });
  const presetTerms = vendors.find((v) => v.id === presetVendorId)?.terms_days ?? DEFAULT_TERMS_DAYS;
  const [vendorId, setVendorId] = useState<number | null>(editing?.txn.payeeId ?? presetVendorId);
  const [date, setDate] = useState(editing?.txn.date ?? today());
  const [terms, setTerms] = useState<number | null>(editing ? savedTerms(editing.txn.date, editing.txn.dueDate ?? null) : presetTerms);
  const [dueDate, setDueDate] = useState(editing?.txn.dueDate ?? dueDateFor(today(), presetTerms));
  const [number, setNumber] = useState(editing?.txn.reference ?? '');
  const [memo, setMemo] = useState(editing?.txn.memo ?? '');
  const [lines, setLines] = useState<PurchaseLine[]>(start.lines);
  const [showErrors, setShowErrors] = useState(false);
  const [creditRows, setCreditRows] = useCreditRows(credit ? openBillsForCredit : null, vendorId, editingId);
  const [orders, setOrders] = useState<PurchaseOrder[] | null>(null);
  const [poDialog, setPoDialog] = useState(presetOrderId !== null);
  const { saving, message, setMessage, attempt } = useFormSave();
  const { company } = useCompany();
  // The reading of dropped files attaches them; the panel is made after it.
  const attachmentsRef = useRef<FormAttachments | null>(null);
  const setFields = (patch: Partial<BillFields>) => {
    if (patch.vendorId !== undefined) setVendorId(patch.vendorId);
    if (patch.number !== undefined) setNumber(patch.number);
    if (patch.date !== undefined) setDate(patch.date);
    if (patch.terms !== undefined) setTerms(patch.terms);
    if (patch.dueDate !== undefined) setDueDate(patch.dueDate);
    if (patch.lines !== undefined) setLines(withCategoryLine(patch.lines, newKey));
  };
  const reading = useBillReading({
    isNew: editingId === null && !credit,
    fields: { vendorId, number, date, terms, dueDate, lines },
    vendors,
    companyName: company.name,
    accounts,
    attachments: () => attachmentsRef.current as FormAttachments,
    newKey,
    setFields,
    chooseVendor: (id, onDate, keepDue) => void chooseVendor(id, vendors, onDate, keepDue),
    empty: () => {
      const due = dueDateFor(today(), DEFAULT_TERMS_DAYS);
      setFields({ vendorId: null, number: '', date: today(), terms: DEFAULT_TERMS_DAYS, dueDate: due, lines: [] });
      setMemo('');
      setShowErrors(false);
    },
    setMessage,
    onAddVendor: (name) => setAddingVendor(name),
  });
  const attachments = useFormAttachments(editingId, reading.reading);
  attachmentsRef.current = attachments;
  const fileRead = useRef(false);
  useEffect(() => {
    if (file === null || fileRead.current) return;
    fileRead.current = true;
    void reading.readPaths([file]);
  }, [file, reading]);
  const inventoryOn = useInventoryOn();
  const vendor = vendors.find((v) => v.id === vendorId) ?? null;
  const built = billSplits(payableId, lines, start.mainSplitId);
  const applied = creditApplications(creditRows, built.total, 0);
  const already = useAlreadyEntered(
    { kind, payeeId: vendorId, reference: number.trim() || null, date, total: built.total > 0 ? built.total : null, id: editingId },
    (id) => payees.find((p) => p.id === id)?.name ?? null,
  );

  useEffect(() => {
    let live = true;
    setOrders(null);
    if (vendorId === null || credit || editingId !== null) return;
    openPurchaseOrdersToBill(vendorId)
      .then((found) => live && setOrders(found))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [vendorId, credit, editingId]);


  // keepDue: the due date came from a document, so the vendor's terms don't move it.
  const chooseVendor = async (id: number | null, list: readonly PayeeRow[] = vendors, onDate = date, keepDue = false) => {
    setVendorId(id);
    if (editingId !== null || id === null) return;
    const chosen = list.find((v) => v.id === id);
    const days = chosen?.terms_days ?? terms ?? DEFAULT_TERMS_DAYS;
    if (!keepDue) {
      setTerms(days);
      setDueDate(dueDateFor(onDate, days));
    }
    const suggestion = await suggestedCategory(id, 'bill').catch(() => null);
    if (suggestion) setLines((current) => (current[0] && !current[0].item && !current[0].accountId ? [{ ...current[0], accountId: suggestion.accountId }, ...current.slice(1)] : current));
  };

  const addFromOrder = (added: PurchaseLine[], order: PurchaseOrder) => {
    const kept = lines.filter((l) => l.item || l.accountId || (l.description ?? '').trim() || (l.amount ?? '').trim());
    const asItems = added.map((l) => (l.productId && inventoryOn ? { ...l, item: true } : { ...l, productId: undefined, quantity: undefined, unitCost: undefined }));
    setLines(withCategoryLine([...kept, ...asItems], newKey));
    if (!memo.trim()) setMemo(`PO ${order.number}`);
    setPoDialog(false);
  };

  const save = async (then: 'close' | 'new' | 'schedule' | 'recurring'): Promise<boolean> => {
    const problems = [
      vendorId === null ? 'Choose a vendor.' : null,
      built.canSave ? null : built.errors[0],
      credit ? creditProblem(creditRows, built.total, 0, 'bill') : null,
    ].filter((p): p is string => p !== null);
    if (problems.length > 0) {
      setShowErrors(true);
      setMessage({ kind: 'error', text: problems[0] });
      return false;
    }
    if (!already.confirmSave()) return false;
    return attempt(async () => {
      const record = billRecord({
        kind,
        date,
        dueDate,
        reference: number,
        memo,
        payeeId: vendorId!,
        splits: built.splits,
        applications: applied.applications.map((a) => ({ invoiceId: a.invoiceId, amount: a.amount as number })),
      });
      const id = await saveFormTransaction(attachments, { id: editingId, txn: record }, { before: [markAsVendorWrite(vendorId!, true)] });
      const text = billSavedText(kind, vendor?.name ?? '', built.total, applied.applied);
      // Scheduling a payment or making the bill recurring comes before the
      // next bill of a file: those leave the walk.
      const walkGoesOn = then === 'close' || then === 'new';
      if (walkGoesOn && (await reading.afterSave(lines))) {
        setMessage({ kind: 'ok', text });
        return true;
      }
      if (then === 'schedule' && onPayBill && (await billOwes(id)) > 0) {
        dropTopForm();
        onPayBill(vendorId!, id, true);
      } else if (then === 'recurring') setRecurringFor({ id, message: text });
      else if (then === 'new') onSaveAndNew(text);
      else onClose(text);
      return true;
    });
  };

  const vendorOptions = useMemo<ComboOption[]>(() => vendors.filter((v) => v.is_active === 1 || v.id === vendorId).map((v) => ({ id: v.id, name: v.name })), [vendors, vendorId]);
  const saveOptions: MenuOption[] = credit
    ? []
    : [
        ...(onPayBill ? [{ label: 'Save and schedule payment', onSelect: () => void save('schedule') }] : []),
        { label: RECURRING_SAVE_LABEL, onSelect: () => void save('recurring') },
      ];
  const savedTotal = editing ? Math.abs(editing.txn.splits.filter((sp) => sp.accountId === payableId).reduce((sum, sp) => sum + sp.amount, 0)) : 0;
  const statusLine =
    editingId === null || !editing ? null : credit ? (
      <CreditStatusLine creditId={editingId} total={savedTotal} onRecordRefund={onRecordRefund && vendorId !== null ? () => onRecordRefund(vendorId, editingId) : undefined} />
    ) : (
      <BillStatusLine
        billId={editingId}
        total={savedTotal}
        dueDate={editing.txn.dueDate ?? null}
        onOpenTransaction={onOpenTransaction}
        onPayBill={onPayBill && vendorId !== null ? () => onPayBill(vendorId, editingId, false) : undefined}
      />
    );
  const snapshot = JSON.stringify([vendorId, date, terms, dueDate, number, memo, lines, creditRows.map((r) => r.amount)]);
  const title = editingId === null ? (credit ? 'New vendor credit' : 'New bill') : credit ? 'Vendor credit' : number.trim() ? `Bill ${number.trim()}` : 'Bill';
  const note = !credit && editingId === null && vendor ? openOrdersNote(vendor.name, orders?.length ?? 0) : null;

  return (
    <>
      <TransactionFormShell
        title={title}
        editingId={editingId}
        noun={credit ? 'vendor credit' : 'bill'}
        saving={saving}
        message={message}
        onSubmit={() => save('close')}
        saveAndNew={() => save('new')}
        onCancel={() => onClose()}
        onDelete={async () => {
          await deleteTransaction(editingId!);
          onClose(credit ? 'Deleted the vendor credit.' : 'Deleted the bill.');
        }}
        saveOptions={saveOptions}
        attachments={attachments.panel}
        snapshot={snapshot}
        subtitle={statusLine}
        aboveForm={
          <>
            {reading.banner}
            <AlreadyEnteredNotice notice={already.notice} onOpen={credit ? undefined : onOpenTransaction} />
            {reading.idle && editingId === null && !credit && <p className="muted">Tip: drop a bill PDF, photo or CSV onto this window to fill this in automatically.</p>}
          </>
        }
      >
        <div className="field-row">
          <label className="field">
            <span>Vendor</span>
            <ComboBox
              options={vendorOptions}
              selectedId={vendorId}
              onSelect={(id) => {
                reading.touch('vendor');
                void chooseVendor(typeof id === 'number' ? id : null);
              }}
              placeholder="Type a vendor name…"
              onCreate={(name) => setAddingVendor(name)}
              createLabel="Add new vendor"
              ariaLabel="Vendor"
              autoFocus={editingId === null && vendorId === null}
            />
          </label>
          <label className="field narrow">
            <span>{credit ? 'Credit no.' : 'Bill no.'}</span>
            <input
              value={number}
              placeholder="From the vendor"
              onChange={(e) => {
                reading.touch('number');
                setNumber(e.target.value);
              }}
            />
          </label>
        </div>
        {note && (
          <p className="notice">
            {`${note} `}
            <button type="button" className="link-button" onClick={() => setPoDialog(true)}>
              Add from purchase order…
            </button>
          </p>
        )}
        <div className="field-row">
          <label className="field narrow">
            <span>{credit ? 'Date' : 'Bill date'}</span>
            <DateField
              value={date}
              onChange={(e) => {
                reading.touch('date');
                setDate(e.target.value);
                if (terms !== null && e.target.value) setDueDate(dueDateFor(e.target.value, terms));
              }}
              required
            />
          </label>
          {!credit && (
            <>
              <label className="field">
                <span>Terms</span>
                <TermsSelect
                  value={terms}
                  onChange={(days) => {
                    if (days === null) return;
                    setTerms(days);
                    setDueDate(dueDateFor(date, days));
                  }}
                />
              </label>
              <label className="field narrow">
                <span>Due date</span>
                <DateField
                  value={dueDate}
                  onChange={(e) => {
                    reading.touch('due');
                    setDueDate(e.target.value);
                    setTerms(e.target.value ? termsFromDueDate(date, e.target.value) : null);
                  }}
                />
              </label>
            </>
          )}
        </div>
        <PurchaseLinesEditor
          accounts={accounts}
          lines={lines}
          onChange={(next) => {
            if (next[0]?.amount !== lines[0]?.amount) reading.touch('amount');
            setLines(next);
          }}
          typeOrder={BILL_TYPES}
          amountHint=""
          sectioned={sectionedLines(inventoryOn ? '1' : null, lines)}
          lineErrors={showErrors ? built.lineErrors : null}
          billable={!credit}
          newKey={newKey}
        />
        {credit && vendor && (
          <CreditApplyTable
            document="bill"
            rows={creditRows}
            total={built.total}
            onChange={setCreditRows}
            emptyText={`${vendor.name} has no open bills. The credit stays available to apply later, or for a refund from them.`}
          />
        )}
        <label className="field">
          <span>Memo</span>
          <input placeholder="Optional" value={memo} onChange={(e) => setMemo(e.target.value)} />
        </label>
        <EntryEffects
          title={credit ? 'What this vendor credit does' : 'What this bill does'}
          accounts={accounts}
          splits={credit ? negateSplits(built.preview) : built.preview}
        />
      </TransactionFormShell>
      {addingVendor !== null && (
        <CustomerVendorForm
          role="vendor"
          customer={null}
          initialName={addingVendor}
          onClose={(_, id) => {
            setAddingVendor(null);
            if (id === undefined) return;
            reading.forgetVendor();
            void loadPayees().then((list) => {
              setPayees(list);
              void chooseVendor(id, list);
            });
          }}
        />
      )}
      {recurringFor && (
        <MakeRecurringDialog
          transactionId={recurringFor.id}
          onClose={(text) => onClose(text ? `${recurringFor.message} ${text}` : recurringFor.message)}
        />
      )}
      {poDialog && vendor && orders && (
        <PoToBillDialog vendor={vendor.name} orders={orders} presetOrderId={presetOrderId} newKey={newKey} onAdd={addFromOrder} onCancel={() => setPoDialog(false)} />
      )}
    </>
  );
}
