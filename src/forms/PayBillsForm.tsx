import { useEffect, useMemo, useState } from 'react';
import { formatDate, formatMoney, parseMoney, today } from '../format';
import { deleteTransaction, isBankOrCard, saveTransactions, type AccountRow, type PayeeRow, type SavedTransaction } from '../ledger';
import {
  achBankProblem,
  achMark,
  achMarkWrite,
  billRows,
  cancelGroupWrite,
  emptyRowsText,
  footerText,
  groupScheduledPayments,
  keepSelections,
  laterOf,
  isPlanning,
  openBillsToPay,
  overScheduledText,
  paidText,
  PAY_METHODS,
  payMethod,
  payVendors,
  plansOf,
  PrintCheckButton,
  rowsToPay,
  scheduledByBill,
  ScheduledPaymentsPanel,
  scheduledPayments,
  selectPlanned,
  leftToSchedule,
  scheduledText,
  schedulePayments,
  tickRow,
  typeAmount,
  usePrintLater,
  vendorParts,
  type BillRow,
  type PayMethod,
  type ScheduledGroup,
  type ScheduledPayment,
} from '../purchases';
import { AccountPicker, ComboBox, DateField, LineErrorRow, type ComboOption } from '../ui';
import { BillDialog } from './BillDialog';
import { EntryEffects, TransactionFormShell, useFormAttachments, useFormSave } from '../formShell';
import { ComingSoonBanner } from '../help';

export interface PayBillsFormProps {
  accounts: AccountRow[];
  vendors: PayeeRow[];
  balances: Map<number, number>;
  editing: SavedTransaction | null;
  cashDefault: number | null;
  presetVendorId: number | null;
  presetBillId: number | null;
  // Opened from a bill's "Save and schedule payment": plan it by its due date.
  scheduleBill?: boolean;
  onClose: (message?: string) => void;
  onSaveAndNew: (message: string | null) => void;
}

const METHOD_HINTS: Record<PayMethod, string> = {
  check: 'Record it once the check is sent.',
  bill_pay: "Set it up in your bank's bill pay, then Record it.",
  ach: 'Record it, then make the ACH file on Bills and upload it to your bank.',
  other: "Record it once it's paid.",
};

// Pays open bills: one bill payment per vendor, checks numbered on from the
// typed number; dated later, it plans the payments instead.
export function PayBillsForm(props: PayBillsFormProps) {
  const { accounts, vendors, balances, editing, cashDefault, presetVendorId, presetBillId, scheduleBill = false, onClose, onSaveAndNew } = props;
  const editingId = editing?.id ?? null;
  const isNew = editingId === null;
  const firstBank = accounts.find((a) => a.subtype === 'bank' && a.is_active === 1)?.id ?? null;
  const payableId = accounts.find((a) => a.subtype === 'payable' && a.is_active === 1)?.id ?? null;
  const [vendorId, setVendorId] = useState<number | null>(editing?.txn.payeeId ?? presetVendorId);
  const [date, setDate] = useState(editing?.txn.date ?? today());
  // The planned group being changed, when the user chose Change on one.
  const [changing, setChanging] = useState<ScheduledGroup | null>(null);
  const [plans, setPlans] = useState<ScheduledPayment[]>([]);
  const [tab, setTab] = useState<'pay' | 'scheduled'>('pay');
  const [reloads, setReloads] = useState(0);
  const [openBill, setOpenBill] = useState<number | null>(null);
  // What the Scheduled tab last did; the form's own message is hidden there.
  const [panelMessage, setPanelMessage] = useState<string | null>(null);
  const [payFrom, setPayFrom] = useState<number | null>(editing?.txn.splits[0]?.accountId ?? cashDefault ?? firstBank);
  const [reference, setReference] = useState(editing?.txn.reference ?? '');
  const [method, setMethod] = useState<PayMethod>('check');
  const [fileDate, setFileDate] = useState<string | null>(null);
  const [memo, setMemo] = useState(editing?.txn.memo ?? '');
  const [rows, setRows] = useState<BillRow[] | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [showRowErrors, setShowRowErrors] = useState(false);
  const [printLater, setPrintLater] = usePrintLater(editingId);
  const { saving, message, setMessage, attempt } = useFormSave();
  const attachments = useFormAttachments(editingId);

  useEffect(() => {
    if (editingId === null) return;
    achMark(editingId)
      .then((mark) => {
        if (!mark) return;
        setMethod('ach');
        setFileDate(mark.created_at ? mark.created_at.slice(0, 10) : null);
      })
      .catch(() => undefined);
  }, [editingId]);

  const changingKey = changing?.key ?? null;
  useEffect(() => {
    let live = true;
    const first = reloads === 0;
    if (first) setRows(null);
    Promise.all([openBillsToPay(vendorId, editingId), scheduledPayments()])
      .then(([bills, allPlans]) => {
        if (!live) return;
        const fresh = billRows(bills, { scheduled: scheduledByBill(allPlans, changingKey), presetBillId: changingKey === null ? presetBillId : null, editing: !isNew });
        setPlans(allPlans);
        if (changingKey !== null) {
          const planned = new Map(allPlans.filter((p) => p.group_id === changingKey).map((p) => [p.bill_id, p.amount]));
          setRows(selectPlanned(fresh, planned));
        } else {
          setRows((before) => (before === null || first ? fresh : keepSelections(before, fresh)));
        }
        if (first && changingKey === null && presetBillId !== null && !scheduleBill) {
          const preset = fresh.find((r) => r.invoiceId === presetBillId);
          if (preset && leftToSchedule(preset) === 0) setTab('scheduled');
        }
        if (first && scheduleBill && changingKey === null) {
          const preset = fresh.find((r) => r.invoiceId === presetBillId);
          if (preset?.dueDate) setDate(laterOf(preset.dueDate, today()));
        }
      })
      .catch((e) => live && setLoadError(String(e instanceof Error ? e.message : e)));
    return () => {
      live = false;
    };
    // presetBillId and scheduleBill only matter on the first load.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [vendorId, editingId, isNew, changingKey, reloads]);

  const changeGroup = (group: ScheduledGroup) => {
    setChanging(group);
    setVendorId(group.first.vendor_id);
    setDate(group.first.pay_date);
    setPayFrom(group.first.pay_from_account_id);
    setMethod(payMethod(group.first.method));
    setMemo(group.first.memo ?? '');
    setTab('pay');
    setReloads(0);
    setRows(null);
  };
  const groups = groupScheduledPayments(plans);
  const showTabs = isNew && changing === null && groups.length > 0;
  const dueGroups = groups.filter((g) => g.first.pay_date <= today()).length;

  const planning = isPlanning(isNew, date, today());
  const payFromAccount = accounts.find((a) => a.id === payFrom);
  const canPrint = !planning && method === 'check' && payFromAccount?.subtype === 'bank';
  const waitsToPrint = canPrint && printLater;
  const allRows = rows ?? [];
  const shownRows = showTabs ? rowsToPay(allRows) : allRows;
  const parts = vendorParts(allRows, payFrom, payableId);
  const allocation = useMemo(() => {
    const errors = parts.flatMap((p) => p.allocation.errors);
    const total = parts.reduce((sum, p) => sum + p.allocation.total, 0);
    return { errors, total, lines: parts.flatMap((p) => p.allocation.lines) };
  }, [parts]);
  const rowErrors = new Map<number, string>();
  if (showRowErrors) {
    for (const part of parts) part.rows.forEach((row, i) => part.allocation.rowErrors[i] && rowErrors.set(row.invoiceId, part.allocation.rowErrors[i]!));
  }
  const footer = footerText(parts.length, planning, method, waitsToPrint, reference);
  const snapshot = JSON.stringify([vendorId, date, payFrom, reference, method, memo, waitsToPrint, shownRows.filter((r) => r.selected).map((r) => [r.invoiceId, r.amount])]);
  const updateRow = (id: number, change: (row: BillRow) => BillRow) => setRows((all) => all && all.map((r) => (r.invoiceId === id ? change(r) : r)));
  const tickShown = (on: boolean) => {
    const shown = new Set(shownRows.map((r) => r.invoiceId));
    setRows((all) => all && all.map((r) => (shown.has(r.invoiceId) ? tickRow(r, on) : r)));
  };
  const allTicked = shownRows.length > 0 && shownRows.every((r) => r.selected);

  const save = async (then: 'close' | 'new'): Promise<boolean> => {
    if (parts.length === 0 || allocation.errors.length > 0) {
      setShowRowErrors(true);
      setMessage({ kind: 'error', text: allocation.errors[0] ?? 'Choose bills to pay.' });
      return false;
    }
    if (payFrom === null) {
      setMessage({ kind: 'error', text: 'Choose the account to pay from.' });
      return false;
    }
    if (method === 'ach') {
      const problem = achBankProblem(parts, vendors);
      if (problem) {
        setMessage({ kind: 'error', text: problem });
        return false;
      }
    }
    return attempt(async () => {
      let text: string;
      if (planning) {
        // The changed group's plans go in the same batch as the new ones.
        await schedulePayments(changing?.key ?? null, plansOf(parts, payFrom, date, method, memo));
        text = scheduledText(parts, date, method);
      } else {
        // Every vendor's payment, their ACH marks and the changed group's
        // plans taken away: one write.
        const ach = method === 'ach' || editingId !== null ? await achMarkWrite(editingId, method === 'ach') : null;
        await payVendors({ parts, date, reference, memo, method, printLater: waitsToPrint, editedId: editingId }, saveTransactions, {
          ach,
          before: changing ? [cancelGroupWrite(changing.key)] : [],
        });
        text = paidText(parts, method, waitsToPrint, fileDate !== null);
      }
      if (then === 'new' && changing === null) onSaveAndNew(text);
      else onClose(text);
      return true;
    });
  };

  const vendorOptions = useMemo<ComboOption[]>(
    () =>
      vendors
        .filter((v) => v.is_active === 1 || v.id === vendorId)
        .map((v) => {
          const balance = balances.get(v.id) ?? 0;
          return { id: v.id, name: v.name, ...(balance !== 0 ? { hint: `Owe ${formatMoney(balance)}` } : {}) };
        }),
    [vendors, balances, vendorId],
  );
  const methodHint =
    fileDate !== null
      ? `Sent in an ACH file on ${formatDate(fileDate)}; changes here don't change that file.`
      : planning || method === 'ach'
        ? `${planning ? `Scheduled for ${formatDate(date)}. ` : ''}${planning ? METHOD_HINTS[method] : 'Make the ACH file on Bills and upload it to your bank to send this.'}`
        : null;
  const referencePlaceholder = waitsToPrint ? 'Numbered when printed' : method === 'ach' ? 'ACH' : method === 'bill_pay' ? 'Bill pay' : 'Optional';
  const vendorName = vendors.find((v) => v.id === vendorId)?.name;

  let table;
  if (loadError) table = <p className="form-error">{loadError}</p>;
  else if (rows === null) table = <p className="muted">Loading bills…</p>;
  else if (shownRows.length === 0) table = <p className="notice">{emptyRowsText(allRows.length > 0, vendorName !== undefined)}</p>;
  else
    table = (
      <table className="data-table apply-table pay-bills-table">
        <thead>
          <tr>
            <th>
              <input
                type="checkbox"
                aria-label="Pay all bills in full"
                checked={allTicked}
                onChange={(e) => tickShown(e.target.checked)}
              />
            </th>
            <th>Vendor</th>
            <th>Bill no.</th>
            <th>Due</th>
            <th className="num">Total</th>
            <th className="num">Open balance</th>
            <th className="num">Payment</th>
          </tr>
        </thead>
        {shownRows.map((row) => {
          const error = rowErrors.get(row.invoiceId) ?? overScheduledText(row);
          return (
            <tbody key={row.invoiceId} className={error ? 'line-group has-error' : 'line-group'}>
              <tr>
                <td>
                  <input type="checkbox" aria-label={`Pay bill ${row.number}`} checked={row.selected} onChange={(e) => updateRow(row.invoiceId, (r) => tickRow(r, e.target.checked))} />
                </td>
                <td>{row.vendor}</td>
                <td>
                  <button type="button" className="link-button" title="Open this bill" onClick={() => setOpenBill(row.invoiceId)}>
                    {row.number}
                  </button>
                </td>
                <td>{row.dueDate ? formatDate(row.dueDate) : ''}</td>
                <td className="num">{formatMoney(row.total)}</td>
                <td className="num">
                  {formatMoney(row.open)}
                  {row.scheduled > 0 && <small className="muted">{`${formatMoney(row.scheduled)} scheduled`}</small>}
                </td>
                <td className="num">
                  <input
                    aria-label={`Payment on bill ${row.number}`}
                    inputMode="decimal"
                    placeholder="0.00"
                    value={row.amount}
                    onChange={(e) => updateRow(row.invoiceId, (r) => typeAmount(r, e.target.value))}
                    onBlur={() => {
                      const cents = parseMoney(row.amount);
                      if (cents !== null) updateRow(row.invoiceId, (r) => ({ ...r, amount: formatMoney(cents, false) }));
                    }}
                  />
                </td>
              </tr>
              <LineErrorRow error={error} columns={7} />
            </tbody>
          );
        })}
        <tfoot>
          <tr>
            <td colSpan={5}>{footer}</td>
            <td>{planning ? 'Total scheduled' : 'Total payment'}</td>
            <td className="num">{formatMoney(allocation.total)}</td>
          </tr>
        </tfoot>
      </table>
    );

  const tabList = showTabs && (
    <div className="tabs" role="tablist">
      <button type="button" role="tab" aria-selected={tab === 'pay'} className={tab === 'pay' ? 'tab active' : 'tab'} onClick={() => setTab('pay')}>
        {`To pay (${shownRows.length})`}
      </button>
      <button type="button" role="tab" aria-selected={tab === 'scheduled'} className={tab === 'scheduled' ? 'tab active' : 'tab'} onClick={() => setTab('scheduled')}>
        {`Scheduled (${groups.length})${dueGroups > 0 ? ` · ${dueGroups} due now` : ''}`}
      </button>
    </div>
  );
  // The closing sentence of a recorded or canceled plan stays in view even
  // when that was the last plan and the tabs go away with it.
  const planMessage = panelMessage && (
    <p className="form-message ok" role="status">
      {panelMessage}
    </p>
  );
  const tabs = (tabList || planMessage) && (
    <>
      {tabList}
      {planMessage}
    </>
  );
  const scheduledTab = showTabs && tab === 'scheduled' && (
    <div className="card">
      <ScheduledPaymentsPanel
        accounts={accounts}
        groups={groups}
        onOpenBill={setOpenBill}
        onChangeGroup={changeGroup}
        onMessage={setPanelMessage}
        onChanged={() => setReloads((n) => n + 1)}
      />
    </div>
  );

  return (
    <>
      <TransactionFormShell
        aboveForm={
          <>
            {isNew && changing === null && <ComingSoonBanner feature="bill_pay" />}
            {tabs}
          </>
        }
        insteadOfForm={scheduledTab || undefined}
        title={changing ? 'Change scheduled payment' : isNew ? 'Pay bills' : 'Edit bill payment'}
        editingId={editingId}
        noun="bill payment"
        submitLabel={planning ? (parts.length > 1 ? 'Schedule payments' : 'Schedule payment') : 'Save payment'}
        saving={saving}
        message={message}
        onSubmit={() => save('close')}
        saveAndNew={isNew && changing === null ? () => save('new') : undefined}
        onCancel={() => onClose()}
        onDelete={async () => {
          await deleteTransaction(editingId!);
          onClose('Deleted the bill payment. Its bills are unpaid again.');
        }}
        onVoided={() => onClose('Voided the payment. Its bills are unpaid again.')}
        voidNote="Its bills are unpaid again, ready to pay another way."
        headerActions={
          method === 'check' && payFromAccount?.subtype === 'bank' && editingId !== null ? (
            <PrintCheckButton id={editingId} onDone={(text) => text && setMessage({ kind: 'ok', text })} />
          ) : null
        }
        attachments={attachments.panel}
        snapshot={snapshot}
        resetKey={rows === null}
      >
        <div className="field-row">
          <label className="field">
            <span>{isNew ? 'Vendor (optional filter)' : 'Vendor'}</span>
            <ComboBox
              options={vendorOptions}
              selectedId={vendorId}
              onSelect={(id) => setVendorId(typeof id === 'number' ? id : null)}
              placeholder="All vendors"
              ariaLabel="Vendor"
              disabled={!isNew}
            />
          </label>
          <label className="field narrow">
            <span>{planning ? 'Pay on' : 'Payment date'}</span>
            <DateField value={date} onChange={(e) => setDate(e.target.value)} required />
          </label>
        </div>
        <div className="field-row">
          <label className="field">
            <span>Pay from</span>
            <AccountPicker accounts={accounts} value={payFrom} onChange={setPayFrom} filter={isBankOrCard} allowCreate="bank" ariaLabel="Pay from" />
          </label>
          <label className="field">
            <span>Pay by</span>
            <select value={method} disabled={fileDate !== null} onChange={(e) => setMethod(payMethod(e.target.value))}>
              {PAY_METHODS.map((m) => (
                <option key={m.id} value={m.id}>
                  {m.label}
                </option>
              ))}
            </select>
          </label>
          {!planning && (
            <label className="field narrow">
              <span>{method === 'check' ? 'Check # / reference' : 'Reference'}</span>
              <input value={waitsToPrint ? '' : reference} disabled={waitsToPrint} placeholder={referencePlaceholder} onChange={(e) => setReference(e.target.value)} />
            </label>
          )}
          {canPrint && (
            <label className="check-field">
              <input type="checkbox" checked={printLater} onChange={(e) => setPrintLater(e.target.checked)} />
              <span>Print later</span>
            </label>
          )}
        </div>
        {methodHint && <p className="muted">{methodHint}</p>}
        {table}
        <label className="field">
          <span>Memo</span>
          <input placeholder="Optional" value={memo} onChange={(e) => setMemo(e.target.value)} />
        </label>
        {!planning && <EntryEffects title="What this payment does" accounts={accounts} splits={allocation.lines} />}
      </TransactionFormShell>
      {openBill !== null && (
        <BillDialog
          billId={openBill}
          onClose={(text) => {
            setOpenBill(null);
            if (text) {
              setMessage({ kind: 'ok', text });
              setReloads((n) => n + 1);
            }
          }}
        />
      )}
    </>
  );
}
