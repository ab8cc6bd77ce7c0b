import { useCallback, useMemo, useRef, useState } from 'react';
import { formatMoney, parseMoney, today } from '../format';
import { fileNameOfPath, isReadableDocument, readDocument, useFileDrop, type ReadRequest } from '../attachments';
import { readBillText } from '../imports';
import { useCompany } from '../companyData';
import { DocumentFillBanner, useDocumentFill } from './DocumentFill';
import type { Write } from '../db';
import {
  deleteTransaction,
  findPayeeByName,
  loadPayees,
  markAsVendorWrite,
  payeeByNameWrites,
  suggestedCategory,
  type AccountRow,
  type PayeeRow,
  type SavedTransaction,
} from '../ledger';
import {
  buildPurchaseSplits,
  EXPENSE_KINDS,
  expenseQueueWrites,
  expenseSavedText,
  purchaseLinesFromSplits,
  sectionedLines,
  showsPrintLater,
  usePrintLater,
  withCategoryLine,
  type PurchaseKind,
  type PurchaseLine,
} from '../purchases';
import { useInventoryOn } from '../companyData';
import { AccountPicker, DateField, type MenuOption } from '../ui';
import { AlreadyEnteredNotice, useAlreadyEntered } from './AlreadyEnteredNotice';
import { ChangeToBillDialog, type BillPayee } from './ChangeToBillDialog';
import { EntryEffects, type FormAttachments, RECURRING_SAVE_LABEL, saveFormTransaction, TransactionFormShell, useFormAttachments, useFormSave } from '../formShell';
import { PrintCheckButton } from '../purchases';
import { MakeRecurringDialog } from '../recurring';
import { PurchaseLinesEditor } from './PurchaseLinesEditor';

const MAIN_SUBTYPES: Record<PurchaseKind, readonly string[]> = {
  expense: ['bank', 'credit_card'],
  deposit: ['bank'],
  card_credit: ['credit_card'],
};

export interface ExpenseFormProps {
  kind: PurchaseKind;
  accounts: AccountRow[];
  payees: PayeeRow[];
  editing: SavedTransaction | null;
  cashDefault: number | null;
  onClose: (message?: string) => void;
  onSaveAndNew: (message: string | null) => void;
}

export function useLineKeys(): () => string {
  const counter = useRef(0);
  return () => `p${++counter.current}`;
}

// Money paid out (an expense or check), received (a deposit) or returned to a
// card, straight through a bank or card account.
export function ExpenseForm({ kind, accounts, payees: initialPayees, editing, cashDefault, onClose, onSaveAndNew }: ExpenseFormProps) {
  const words = EXPENSE_KINDS[kind];
  const newKey = useLineKeys();
  const isMain = (id: number) => MAIN_SUBTYPES[kind].includes(accounts.find((a) => a.id === id)?.subtype ?? '');
  const [start] = useState(() => {
    const read = editing ? purchaseLinesFromSplits(kind, editing.txn.splits as never, isMain, newKey) : null;
    const firstOffered = accounts.find((a) => a.is_active === 1 && isMain(a.id))?.id ?? null;
    return {
      mainId: read?.mainAccountId ?? (cashDefault !== null && isMain(cashDefault) ? cashDefault : firstOffered),
      mainSplitId: read?.mainSplitId ?? null,
      lines: withCategoryLine(read?.lines ?? [], newKey),
    };
  });
  const [payees, setPayees] = useState(initialPayees);
  const editedPayee = payees.find((p) => p.id === editing?.txn.payeeId)?.name ?? '';
  const [payeeName, setPayeeName] = useState(editedPayee);
  const [mainId, setMainId] = useState<number | null>(start.mainId);
  const [date, setDate] = useState(editing?.txn.date ?? today());
  const [reference, setReference] = useState(editing?.txn.reference ?? '');
  const [memo, setMemo] = useState(editing?.txn.memo ?? '');
  const [lines, setLines] = useState<PurchaseLine[]>(start.lines);
  const [hint, setHint] = useState<string | null>(null);
  const [showErrors, setShowErrors] = useState(false);
  // The payee of the bill while the Change to bill dialog is open.
  const [changing, setChanging] = useState<BillPayee | null>(null);
  const [recurringFor, setRecurringFor] = useState<{ id: number; message: string } | null>(null);
  const [printLater, setPrintLater] = usePrintLater(editing?.id ?? null);
  const { saving, message, setMessage, attempt } = useFormSave();
  const editingId = editing?.id ?? null;
  const receipt = useReceiptReading(kind === 'expense', editingId !== null, {
    payees,
    fields: { payee: payeeName, date, reference, amount: lines[0]?.amount ?? '' },
    set: (set) => {
      if (set.payee !== undefined) void choosePayee(set.payee);
      if (set.date !== undefined) setDate(set.date);
      if (set.reference !== undefined) setReference(set.reference);
      if (set.amount !== undefined) setLines((current) => current.map((line, i) => (i === 0 ? { ...line, amount: set.amount } : line)));
    },
  });
  const attachments = useFormAttachments(editingId, receipt.reading);
  receipt.attachments.current = attachments;
  const inventoryOn = useInventoryOn();

  const mainAccount = accounts.find((a) => a.id === mainId);
  const canPrintLater = showsPrintLater(kind, mainAccount?.subtype);
  const waitsToPrint = canPrintLater && printLater;
  const built = buildPurchaseSplits(kind, mainId, lines, start.mainSplitId);
  const payee = findPayeeByName(payees, payeeName);
  const nameOf = (id: number | null) => payees.find((p) => p.id === id)?.name ?? null;
  const already = useAlreadyEntered(
    { kind, payeeId: payee?.id ?? null, reference: reference.trim() || null, date, total: built.total > 0 ? built.total : null, id: editingId },
    nameOf,
  );
  const sectioned = kind === 'expense' && sectionedLines(inventoryOn ? '1' : null, lines);
  const snapshot = JSON.stringify([payeeName, mainId, date, reference, memo, lines, waitsToPrint]);

  const choosePayee = async (text: string) => {
    setPayeeName(text);
    const found = findPayeeByName(payees, text);
    if (editing || !found) return;
    const suggestion = await suggestedCategory(found.id, kind).catch(() => null);
    if (!suggestion) return;
    setLines((current) => {
      if (current[0]?.item || current[0]?.accountId) return current;
      return [{ ...current[0], accountId: suggestion.accountId }, ...current.slice(1)];
    });
    const account = accounts.find((a) => a.id === suggestion.accountId)?.name ?? '';
    setHint(
      suggestion.source === 'default'
        ? `Category filled in: ${account}: ${found.name}'s default category`
        : `Category filled in: ${account}: used on your last ${words.noun} with ${found.name}`,
    );
  };

  // The payee named on the form, with the write that adds it (stored with
  // the save) when there is none of that name yet.
  const payeeForSave = async (): Promise<BillPayee | null> => {
    const name = payeeName.trim();
    if (!name) return null;
    const existing = findPayeeByName(payees, name);
    if (existing) return { id: existing.id, name: existing.name, termsDays: existing.terms_days, writes: [] };
    const added: { id: number; writes: Write[] } = await payeeByNameWrites(name);
    return { ...added, name, termsDays: null };
  };

  const save = async (then: 'close' | 'new' | 'recurring'): Promise<boolean> => {
    if (!built.canSave) {
      setShowErrors(true);
      setMessage({ kind: 'error', text: built.errors[0] });
      return false;
    }
    if (!already.confirmSave()) return false;
    return attempt(async () => {
      const payee = await payeeForSave();
      const before = payee ? [...payee.writes, ...(kind === 'expense' ? [markAsVendorWrite(payee.id)] : [])] : [];
      const ref = reference.trim();
      const note = memo.trim();
      const id = await saveFormTransaction(
        attachments,
        {
          id: editingId,
          txn: {
            kind,
            date,
            ...(ref && !waitsToPrint ? { reference: ref } : {}),
            ...(note ? { memo: note } : {}),
            ...(payee ? { payeeId: payee.id } : {}),
            splits: built.splits,
          },
          also: expenseQueueWrites(kind, waitsToPrint, editingId !== null),
        },
        { before },
      );
      // A payee added by the save is offered from now on.
      if (payee && payee.writes.length > 0) setPayees(await loadPayees().catch(() => payees));
      const text = expenseSavedText(kind, id, editingId !== null, waitsToPrint);
      if (then === 'new' && editingId === null) {
        setPayeeName('');
        setReference('');
        setMemo('');
        setLines(withCategoryLine([], newKey));
        setShowErrors(false);
        setHint(null);
        receipt.fill.dismiss();
        setMessage({ kind: 'ok', text });
        onSaveAndNew(text);
      } else if (then === 'recurring') setRecurringFor({ id, message: text });
      else if (then === 'new') onSaveAndNew(text);
      else onClose(text);
      return true;
    });
  };

  const openChangeToBill = async () => {
    if (!built.canSave) {
      setShowErrors(true);
      setMessage({ kind: 'error', text: built.errors[0] });
      return;
    }
    if (!payeeName.trim()) {
      setMessage({ kind: 'error', text: 'A bill needs a vendor: enter the payee first.' });
      return;
    }
    await attempt(async () => {
      setChanging(await payeeForSave());
      return true;
    });
  };

  const options: MenuOption[] = [{ label: RECURRING_SAVE_LABEL, onSelect: () => void save('recurring') }];
  if (editingId !== null && kind === 'expense') options.push({ label: 'Change to bill…', onSelect: () => void openChangeToBill() });
  const payeeOptions = useMemo(() => payees.filter((p) => p.is_active === 1).map((p) => p.name), [payees]);
  const title = editingId === null ? `New ${words.noun}` : `${words.noun.charAt(0).toUpperCase()}${words.noun.slice(1)} #${editingId}`;
  const mainSubtypes = MAIN_SUBTYPES[kind];

  return (
    <>
      <TransactionFormShell
        title={title}
        editingId={editingId}
        noun={words.noun}
        saving={saving}
        message={message}
        onSubmit={() => save('close')}
        saveAndNew={() => save('new')}
        onCancel={() => onClose()}
        onDelete={async () => {
          await deleteTransaction(editingId!);
          onClose(`Deleted ${words.noun} #${editingId}.`);
        }}
        onVoided={kind === 'expense' ? () => onClose(`Voided the ${words.noun}.`) : undefined}
        headerActions={kind === 'expense' && mainAccount?.subtype === 'bank' && editingId !== null ? <PrintCheckButton id={editingId} onDone={(text) => text && setMessage({ kind: 'ok', text })} /> : null}
        saveOptions={options}
        attachments={attachments.panel}
        snapshot={snapshot}
        aboveForm={
          <>
            {receipt.banner}
            <AlreadyEnteredNotice notice={already.notice} />
            {receipt.tip && <p className="muted">Tip: drop a receipt PDF or photo onto this window to fill this in.</p>}
          </>
        }
      >
        <div className="field-row">
          <label className="field">
            <span>{words.payee}</span>
            <input list={`payees-${kind}`} value={payeeName} placeholder="Optional" onChange={(e) => {
                receipt.fill.touch('payee');
                void choosePayee(e.target.value);
              }} autoFocus={editingId === null} />
            <datalist id={`payees-${kind}`}>
              {payeeOptions.map((name) => (
                <option key={name} value={name} />
              ))}
            </datalist>
            {hint && <small className="muted">{hint}</small>}
          </label>
          <label className="field">
            <span>{words.main}</span>
            <AccountPicker
              accounts={accounts}
              value={mainId}
              onChange={setMainId}
              filter={(a) => mainSubtypes.includes(a.subtype ?? '')}
              allowCreate="bank"
              ariaLabel={words.main}
            />
          </label>
        </div>
        <div className="field-row">
          <label className="field narrow">
            <span>Date</span>
            <DateField
              value={date}
              onChange={(e) => {
                receipt.fill.touch('date');
                setDate(e.target.value);
              }}
              required
            />
          </label>
          <label className="field narrow">
            <span>{kind === 'expense' ? 'Ref / check #' : 'Reference'}</span>
            <input
              value={waitsToPrint ? '' : reference}
              disabled={waitsToPrint}
              placeholder={waitsToPrint ? 'Numbered when printed' : 'Optional'}
              onChange={(e) => {
                receipt.fill.touch('reference');
                setReference(e.target.value);
              }}
            />
          </label>
          {canPrintLater && (
            <label className="check-field">
              <input type="checkbox" checked={printLater} onChange={(e) => setPrintLater(e.target.checked)} />
              <span>Print later</span>
            </label>
          )}
        </div>
        <PurchaseLinesEditor
          accounts={accounts}
          lines={lines}
          onChange={(next) => {
            if (next[0]?.amount !== lines[0]?.amount) receipt.fill.touch('amount');
            setLines(next);
          }}
          typeOrder={words.types}
          amountHint={words.hint}
          sectioned={sectioned}
          lineErrors={showErrors ? built.lineErrors : null}
          billable={kind === 'expense'}
          newKey={newKey}
        />
        <label className="field">
          <span>Memo</span>
          <input placeholder="Optional" value={memo} onChange={(e) => setMemo(e.target.value)} />
        </label>
        <EntryEffects title={`What this ${words.noun} does`} accounts={accounts} splits={built.preview} />
      </TransactionFormShell>
      {recurringFor && (
        <MakeRecurringDialog
          transactionId={recurringFor.id}
          onClose={(text) => onClose(text ? `${recurringFor.message} ${text}` : recurringFor.message)}
        />
      )}
      {changing && editing && (
        <ChangeToBillDialog
          expenseId={editing.id}
          record={{ kind, date, reference: reference.trim() || undefined, memo: memo.trim() || undefined, payeeId: changing.id, splits: built.splits }}
          payee={changing}
          accounts={accounts}
          onCancel={() => setChanging(null)}
          onDone={(text) => onClose(text)}
        />
      )}
    </>
  );
}


interface ReceiptFields {
  payee: string;
  date: string;
  reference: string;
  amount: string;
}

const RECEIPT_KEYS = ['payee', 'date', 'reference', 'amount'];

// An expense reads a dropped receipt into its payee, date, reference and
// amount; deposits and card credits only attach what is dropped on them.
function useReceiptReading(
  reads: boolean,
  editing: boolean,
  form: { payees: readonly PayeeRow[]; fields: ReceiptFields; set: (set: Partial<ReceiptFields>) => void },
) {
  const fill = useDocumentFill<ReceiptFields>(editing ? RECEIPT_KEYS : []);
  const { company } = useCompany();
  const attachments = useRef<FormAttachments | null>(null);
  const latest = useRef(form);
  latest.current = form;

  const read = (name: string, load: () => Promise<string>) =>
    fill.whileReading(name, async () => {
      const text = await load();
      const { payees, fields, set } = latest.current;
      const found = readBillText(text, payees, company.name);
      const payee = found.vendorId !== null ? (payees.find((p) => p.id === found.vendorId)?.name ?? null) : found.vendorName;
      const amount = parseMoney(fields.amount);
      set(
        fill.fill(
          name,
          [
            { key: 'payee', label: 'payee', current: fields.payee, found: payee, touched: false },
            { key: 'date', label: 'date', current: fields.date, found: found.billDate, touched: false },
            { key: 'reference', label: 'ref', current: fields.reference, found: found.number, touched: false },
            { key: 'amount', label: 'amount', current: amount === null ? fields.amount : formatMoney(amount, false), found: found.amount === null ? null : formatMoney(found.amount, false), touched: false },
          ],
          fields,
        ),
      );
    });
  const readNow = useRef(read);
  readNow.current = read;
  const onDrop = useCallback(async (paths: string[]) => {
    await attachments.current?.addPaths(paths);
    const document = paths.find((p) => isReadableDocument(fileNameOfPath(p)));
    if (document) await readNow.current(fileNameOfPath(document), () => readDocument(document));
  }, []);
  const dropped = useCallback((paths: string[]) => void onDrop(paths), [onDrop]);
  useFileDrop('Drop a receipt to read it', dropped, reads);

  const banner = reads ? <DocumentFillBanner fill={fill} onUse={(set) => latest.current.set(set)} onUndo={(before) => latest.current.set(before)} /> : null;
  return {
    fill,
    attachments,
    banner,
    tip: reads && !editing && fill.state.reading === null && fill.state.result === null,
    reading: reads ? { onRead: (request: ReadRequest) => void readNow.current(request.name, request.load) } : undefined,
  };
}
