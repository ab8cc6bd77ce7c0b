// The bill form's reading of dropped files: a bill PDF or photo fills the
// form without overwriting what the user typed, and a CSV of bills is walked
// through one bill at a time, each saved before the next is filled.
import { useCallback, useMemo, useRef, useState, type ReactNode } from 'react';
import { fileNameOfPath, isReadableDocument, readBankFile, readDocument, useFileDrop, type ReadRequest } from '../attachments';
import { readCsv, type BankingAccount } from '../banking';
import { formatMoney, parseMoney } from '../format';
import {
  applyRememberedCategories,
  BILL_FILE_CATEGORIES,
  billsFromDocuments,
  parseDocumentRows,
  readBillText,
  readRememberedCategories,
  rememberCategories,
  type PrefilledBill,
  type RememberedCategories,
} from '../imports';
import { DEFAULT_TERMS_DAYS, dueDateFor, loadBillsFileContext, termsFromDueDate, uncategorizedNote, type PurchaseLine } from '../purchases';
import { saveSetting } from '../companyData';
import { DocumentFillBanner, useDocumentFill } from './DocumentFill';
import { type FormAttachments, type FormMessage, type FormReading } from '../formShell';

export interface BillFields {
  vendorId: number | null;
  number: string;
  date: string;
  terms: number | null;
  dueDate: string;
  lines: PurchaseLine[];
}

export const BILL_FIELD_KEYS = ['vendor', 'number', 'date', 'due', 'amount'] as const;

export interface BillReadingForm {
  isNew: boolean;
  fields: BillFields;
  vendors: readonly { id: number; name: string }[];
  companyName: string;
  accounts: readonly BankingAccount[];
  // The form's attachments, made after this hook.
  attachments: () => FormAttachments;
  newKey: () => string;
  setFields: (patch: Partial<BillFields>) => void;
  // Chooses the vendor as the user would; keepDue leaves the due date alone.
  chooseVendor: (id: number, date: string, keepDue: boolean) => void;
  // Empties the form for the next bill of a file.
  empty: () => void;
  setMessage: (message: FormMessage | null) => void;
  onAddVendor: (name: string) => void;
}

interface Walk {
  path: string;
  name: string;
  bills: PrefilledBill[];
  at: number;
  left: string[];
  remembered: RememberedCategories;
}

const isCsv = (path: string) => /\.csv$/i.test(path);
const amountText = (text: string | undefined) => {
  const cents = parseMoney(text ?? '');
  return cents === null ? (text ?? '') : formatMoney(cents, false);
};

export function useBillReading(form: BillReadingForm) {
  const fill = useDocumentFill<BillFields>(form.isNew ? [] : BILL_FIELD_KEYS);
  const [walk, setWalk] = useState<Walk | null>(null);
  const [unknownVendor, setUnknownVendor] = useState<string | null>(null);
  // The form as it is now, for reads finishing after a later render.
  const latest = useRef(form);
  latest.current = form;

  const linesOf = useCallback((bill: PrefilledBill, remembered: RememberedCategories): PurchaseLine[] => {
    const { accounts, newKey } = latest.current;
    return applyRememberedCategories(bill.lines, remembered, accounts).map((line) => ({
      key: newKey(),
      accountId: line.accountId,
      description: line.description,
      amount: line.amount,
      fileCategory: line.fileCategory,
    }));
  }, []);

  const fillBill = useCallback(
    (bill: PrefilledBill, remembered: RememberedCategories) => {
      const f = latest.current;
      const date = bill.date ?? f.fields.date;
      const patch: Partial<BillFields> = { number: bill.number, date, lines: linesOf(bill, remembered) };
      if (bill.dueDate) patch.dueDate = bill.dueDate;
      f.setFields(patch);
      if (bill.vendorId !== null) f.chooseVendor(bill.vendorId, date, bill.dueDate !== null);
      setUnknownVendor(bill.vendorId === null ? bill.vendorName : null);
    },
    [linesOf],
  );

  // Sets what the document filled, in the order the fields depend on each other.
  const applySet = useCallback((set: Record<string, string>, dueFound: boolean) => {
    const f = latest.current;
    const patch: Partial<BillFields> = {};
    const date = set.date ?? f.fields.date;
    if (set.number !== undefined) patch.number = set.number;
    if (set.date !== undefined) patch.date = set.date;
    if (set.amount !== undefined) patch.lines = f.fields.lines.map((line, i) => (i === 0 ? { ...line, amount: set.amount } : line));
    if (set.due !== undefined) {
      patch.dueDate = set.due;
      patch.terms = null;
    }
    f.setFields(patch);
    const vendor = set.vendor !== undefined ? f.vendors.find((v) => v.name === set.vendor) : undefined;
    if (vendor) f.chooseVendor(vendor.id, date, dueFound || fill.touched('due'));
    else if (set.date !== undefined && !dueFound && !fill.touched('due')) f.setFields({ terms: f.fields.terms ?? DEFAULT_TERMS_DAYS, dueDate: dueDateFor(date, f.fields.terms ?? DEFAULT_TERMS_DAYS) });
    if (set.due !== undefined) f.setFields({ dueDate: set.due, terms: termsFromDueDate(date, set.due) });
  }, [fill]);

  const readBill = useCallback(
    (name: string, load: () => Promise<string>) =>
      fill.whileReading(name, async () => {
        const text = await load();
        const f = latest.current;
        const read = readBillText(text, f.vendors, f.companyName);
        const vendorName = read.vendorId !== null ? (f.vendors.find((v) => v.id === read.vendorId)?.name ?? null) : null;
        const chosen = f.vendors.find((v) => v.id === f.fields.vendorId)?.name ?? '';
        const set = fill.fill(
          name,
          [
            { key: 'vendor', label: 'vendor', current: chosen, found: vendorName, touched: false },
            { key: 'number', label: 'bill no.', current: f.fields.number, found: read.number, touched: false },
            { key: 'date', label: 'bill date', current: f.fields.date, found: read.billDate, touched: false },
            { key: 'due', label: 'due date', current: f.fields.dueDate, found: read.dueDate, touched: false },
            { key: 'amount', label: 'amount', current: amountText(f.fields.lines[0]?.amount), found: read.amount === null ? null : formatMoney(read.amount, false), touched: false },
          ],
          f.fields,
        );
        applySet(set, read.dueDate !== null);
        setUnknownVendor(read.vendorId === null && f.fields.vendorId === null ? read.vendorName : null);
      }),
    [fill, applySet],
  );

  const walkFile = useCallback(
    (path: string) => {
      const name = fileNameOfPath(path);
      return fill.whileReading(name, async () => {
        const f = latest.current;
        const parsed = parseDocumentRows(readCsv(await readBankFile(path)));
        if (parsed.side !== 'bills' || parsed.documents.length === 0) {
          await f.attachments().addPaths([path]);
          f.setMessage({ kind: 'error', text: `${name} isn't a file of bills, so it's only attached.` });
          return;
        }
        const context = await loadBillsFileContext();
        const { bills, left } = billsFromDocuments(parsed.documents, { accounts: f.accounts, payees: f.vendors, existing: context.existing, booksStart: context.booksStart });
        if (bills.length === 0) {
          f.setMessage({ kind: 'error', text: `Nothing to fill in from ${name}: ${left.join(', ')}.` });
          return;
        }
        await f.attachments().addPaths([path]);
        const remembered = readRememberedCategories(context.rememberedCategories);
        setWalk({ path, name, bills, at: 0, left, remembered });
        fillBill(bills[0], remembered);
      });
    },
    [fill, fillBill],
  );

  // What the form does with files dropped on it or picked for Autofill.
  const readPaths = useCallback(
    async (paths: string[]) => {
      const f = latest.current;
      const document = paths.find((p) => isReadableDocument(fileNameOfPath(p)));
      const csv = paths.find(isCsv);
      if (f.isNew && csv && !document) return walkFile(csv);
      await f.attachments().addPaths(paths);
      if (document) await readBill(fileNameOfPath(document), () => readDocument(document));
    },
    [walkFile, readBill],
  );
  // A stable drop target, so re-renders don't move it above a later one.
  const readPathsNow = useRef(readPaths);
  readPathsNow.current = readPaths;
  const onDrop = useCallback((paths: string[]) => void readPathsNow.current(paths), []);
  useFileDrop(form.isNew ? 'Drop a bill to read it' : 'Drop to attach and check against this bill', onDrop);

  const reading: FormReading = useMemo(
    () => ({
      onRead: (request: ReadRequest) => {
        if (request.path && isCsv(request.name)) void walkFile(request.path);
        else void readBill(request.name, request.load);
      },
      canRead: (name: string) => isReadableDocument(name) || (latest.current.isNew && isCsv(name)),
    }),
    [walkFile, readBill],
  );

  const goTo = (next: Walk | null) => {
    const f = latest.current;
    f.empty();
    fill.clear();
    setWalk(next);
    if (next) {
      void f.attachments().addPaths([next.path]);
      fillBill(next.bills[next.at], next.remembered);
    } else setUnknownVendor(null);
  };

  // After a bill of the walk was saved: remembers its categories and fills
  // the next bill, answering whether one followed.
  const afterSave = async (savedLines: readonly PurchaseLine[]): Promise<boolean> => {
    if (!walk) return false;
    const lines = savedLines.map((l) => ({ accountId: l.accountId ?? null, fileCategory: l.fileCategory ?? '' }));
    const remembered = rememberCategories(walk.remembered, lines);
    if (JSON.stringify(remembered) !== JSON.stringify(walk.remembered)) await saveSetting(BILL_FILE_CATEGORIES, JSON.stringify(remembered)).catch(() => undefined);
    if (walk.at + 1 >= walk.bills.length) {
      setWalk(null);
      return false;
    }
    goTo({ ...walk, at: walk.at + 1, remembered });
    return true;
  };

  const skip = () => {
    if (!walk) return;
    if (walk.at + 1 < walk.bills.length) goTo({ ...walk, at: walk.at + 1 });
    else {
      latest.current.attachments().removePending(walk.path);
      goTo(null);
    }
  };

  const touch = (key: (typeof BILL_FIELD_KEYS)[number]) => fill.touch(key);
  const uncategorized = walk ? [...new Set(form.fields.lines.filter((l) => l.fileCategory && !l.accountId).map((l) => l.fileCategory as string))] : [];
  const notes = walk ? [walk.bills[walk.at].warning, uncategorizedNote(uncategorized)].filter((n): n is string => n !== null) : [];
  const addVendor =
    unknownVendor && form.fields.vendorId === null ? (
      <button type="button" className="link-button" onClick={() => form.onAddVendor(unknownVendor)}>
        {`Add “${unknownVendor}” as a vendor`}
      </button>
    ) : null;
  const banner: ReactNode = (
    <DocumentFillBanner
      fill={fill}
      lead={walk ? <WalkLead walk={walk} onSkip={skip} /> : undefined}
      notes={notes}
      extra={addVendor}
      onUse={(set) => applySet(set, true)}
      onUndo={(before) => {
        form.setFields(before);
        setUnknownVendor(null);
      }}
    />
  );
  const idle = fill.state.reading === null && fill.state.result === null && !walk;
  return { banner, reading, readPaths, touch, afterSave, idle, forgetVendor: () => setUnknownVendor(null) };
}

function WalkLead({ walk, onSkip }: { walk: Walk; onSkip: () => void }) {
  const several = walk.bills.length > 1;
  const left = walk.left.length > 0 ? ` · left out: ${walk.left.join(', ')}` : '';
  return (
    <>
      {several ? (
        <>
          <strong>{`Bill ${walk.at + 1} of ${walk.bills.length}`}</strong>
          {` in ${walk.name}${left} `}
          <button type="button" className="link-button" onClick={onSkip}>
            Skip this one
          </button>
        </>
      ) : (
        <>
          <strong>{`Filled from ${walk.name}.`}</strong>
          {` Check before saving.${left}`}
        </>
      )}
    </>
  );
}
