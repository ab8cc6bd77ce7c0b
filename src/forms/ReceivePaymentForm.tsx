import { useMemo, useRef, useState } from 'react';
import { formatMoney, today } from '../format';
import {
  deleteTransaction,
  lastDepositAccount,
  type AccountRow,
  type PayeeRow,
  type SavedTransaction,
} from '../ledger';
import { allocatePayment, openInvoicesOf, refreshPayLinks } from '../sales';
import { AccountPicker, ComboBox, DateField, dropTopForm, type ComboOption } from '../ui';
import { selectedRows, useApplyRows, type ApplyRow } from './applyRows';
import { ApplyTable } from './ApplyTable';
import { EntryEffects, saveFormTransaction, TransactionFormShell, useFormAttachments, useFormSave } from '../formShell';

export interface ReceivePaymentFormProps {
  accounts: AccountRow[];
  editing: SavedTransaction | null;
  cashDefault: number | null;
  customers: PayeeRow[];
  presetCustomerId: number | null;
  presetInvoiceId: number | null;
  balances: ReadonlyMap<number, number>;
  onClose: (message?: string) => void;
  onSaveAndNew: (message: string) => void;
}

const firstActive = (accounts: readonly AccountRow[], subtype: string) =>
  accounts.find((a) => a.subtype === subtype && a.is_active === 1)?.id ?? null;

function startingAmount(editing: SavedTransaction | null): string {
  if (!editing) return '';
  const received = editing.txn.splits[0]?.amount ?? 0;
  const applied = (editing.txn.applications ?? []).reduce((sum, a) => sum + a.amount, 0);
  return received > applied ? formatMoney(received, false) : '';
}

// Money from a customer deposited to a bank account and applied to their
// open invoices; what isn't applied stays as their credit.
export function ReceivePaymentForm(props: ReceivePaymentFormProps) {
  const { accounts, editing, cashDefault, customers, presetCustomerId, presetInvoiceId, balances, onClose, onSaveAndNew } = props;
  const savedId = editing?.id ?? null;
  const isNew = editing === null;
  const [customerId, setCustomerId] = useState<number | null>(editing?.txn.payeeId ?? presetCustomerId);
  const [date, setDate] = useState(editing?.txn.date ?? today());
  const [depositId, setDepositId] = useState<number | null>(
    editing ? (editing.txn.splits[0]?.accountId ?? null) : (cashDefault ?? firstActive(accounts, 'bank')),
  );
  // Once the user picks the deposit account, a customer's last one no longer replaces it.
  const depositPickedRef = useRef(false);
  const [reference, setReference] = useState(editing?.txn.reference ?? '');
  const [memo, setMemo] = useState(editing?.txn.memo ?? '');
  const [amountText, setAmountText] = useState(() => startingAmount(editing));
  const [showRowErrors, setShowRowErrors] = useState(false);
  const { saving, message, setMessage, attempt } = useFormSave();
  const attachments = useFormAttachments(savedId);
  const receivableId = firstActive(accounts, 'receivable');
  const customer = customers.find((c) => c.id === customerId) ?? null;

  const apply = useApplyRows(customerId, async (id) => {
    if (isNew) {
      void lastDepositAccount(id).then((account) => {
        if (account !== null) setDepositId((current) => (depositPickedRef.current ? current : account));
      });
    }
    const documents = await openInvoicesOf(id, editing?.id ?? null);
    return documents.map((d): ApplyRow => {
      const here = d.applied_here > 0;
      const preset = isNew && d.id === presetInvoiceId;
      return {
        invoiceId: d.id,
        number: d.number ?? String(d.id),
        date: d.date,
        dueDate: d.due_date,
        total: d.total,
        open: d.open,
        selected: here || preset,
        amount: here ? formatMoney(d.applied_here, false) : preset ? formatMoney(d.open, false) : '',
      };
    });
  });

  const allocation = allocatePayment(depositId, receivableId, apply.rows, 'in', amountText);
  const options = useMemo<ComboOption[]>(
    () =>
      customers
        .filter((c) => c.is_active === 1 || c.id === customerId)
        .map((c) => {
          const owes = balances.get(c.id) ?? 0;
          return { id: c.id, name: c.name, hint: owes > 0 ? `Owes ${formatMoney(owes)}` : undefined };
        }),
    [customers, customerId, balances],
  );

  const snapshot = JSON.stringify([customerId, date, depositId, reference, memo, amountText, selectedRows(apply.rows)]);

  const save = async (andNew: boolean): Promise<boolean> => {
    const errors = [...(customerId === null ? ['Choose a customer.'] : []), ...allocation.errors];
    if (errors.length > 0 || !allocation.canSave) {
      setShowRowErrors(true);
      setMessage({ kind: 'error', text: errors[0] ?? 'Enter an amount to receive.' });
      return false;
    }
    return attempt(async () => {
      const ref = reference.trim();
      const note = memo.trim();
      await saveFormTransaction(attachments, {
        id: savedId,
        txn: {
          kind: 'payment',
          date,
          ...(ref ? { reference: ref } : {}),
          ...(note ? { memo: note } : {}),
          payeeId: customerId,
          splits: allocation.lines,
          applications: allocation.applications,
        },
      });
      const before = (editing?.txn.applications ?? []).map((a) => a.invoiceId);
      await refreshPayLinks([...new Set([...allocation.applications.map((a) => a.invoiceId), ...before])]);
      const name = customer?.name ?? 'the customer';
      const text =
        allocation.credit > 0
          ? `Received ${formatMoney(allocation.total)} from ${name}; ${formatMoney(allocation.credit)} is kept as their credit.`
          : `Received ${formatMoney(allocation.total)} from ${name}.`;
      if (andNew) {
        dropTopForm();
        onSaveAndNew(text);
      } else {
        onClose(text);
      }
      return true;
    });
  };

  const rowErrors = showRowErrors ? allocation.rowErrors : [];
  const firstRowError = rowErrors.find((e) => e);
  const applied = allocation.total - allocation.credit;

  return (
    <TransactionFormShell
      title={savedId === null ? 'Receive payment' : 'Edit payment'}
      editingId={savedId}
      noun="payment"
      saving={saving}
      message={message}
      onSubmit={() => save(false)}
      saveAndNew={() => save(true)}
      onCancel={() => onClose()}
      onDelete={async () => {
        await deleteTransaction(savedId!);
        onClose('Deleted the payment. Its invoices are open again.');
      }}
      attachments={attachments.panel}
      snapshot={snapshot}
      resetKey={apply.loaded}
    >
      <div className="field-row">
        <label className="field">
          <span>Customer</span>
          <ComboBox
            options={options}
            selectedId={customerId}
            onSelect={(id) => setCustomerId(typeof id === 'number' ? id : null)}
            placeholder="Type a customer name…"
            ariaLabel="Customer"
            autoFocus={isNew && customerId === null}
            disabled={!isNew}
          />
        </label>
        <label className="field narrow">
          <span>Payment date</span>
          <DateField value={date} onChange={(e) => setDate(e.target.value)} required />
        </label>
      </div>
      <div className="field-row">
        <label className="field">
          <span>Deposit to</span>
          <AccountPicker
            accounts={accounts}
            value={depositId}
            filter={(a) => a.subtype === 'bank'}
            allowCreate="bank"
            ariaLabel="Deposit to"
            onChange={(id) => {
              depositPickedRef.current = true;
              setDepositId(id);
            }}
          />
        </label>
        <label className="field narrow">
          <span>Reference / check #</span>
          <input placeholder="Optional" value={reference} onChange={(e) => setReference(e.target.value)} />
        </label>
        <label className="field narrow" title="Leave blank to receive just what's applied. More than that is kept as the customer's credit.">
          <span>Amount received</span>
          <input
            inputMode="decimal"
            placeholder={amountText === '' && applied > 0 ? formatMoney(allocation.total, false) : 'Total applied'}
            value={amountText}
            onChange={(e) => setAmountText(e.target.value)}
          />
        </label>
      </div>
      {customerId === null ? (
        <p className="notice">Choose a customer to see their open invoices.</p>
      ) : apply.loading ? (
        <p className="muted">Loading invoices…</p>
      ) : apply.error ? (
        <p className="form-error">{apply.error}</p>
      ) : apply.rows.length === 0 ? (
        <>
          <p className="notice">{`${customer?.name ?? 'This customer'} has no open invoices. Enter an amount received to keep it as their credit.`}</p>
          {allocation.credit > 0 && <p>{`${formatMoney(allocation.credit)} is kept as ${customer?.name ?? 'the customer'}'s credit.`}</p>}
        </>
      ) : (
        <>
          <ApplyTable
            apply={apply}
            rowErrors={rowErrors}
            headers={{ document: 'Invoice', total: 'Total', open: 'Open balance', amount: 'Payment' }}
            showDue
            allLabel="Pay all invoices in full"
            tickLabel={(number) => `Pay invoice ${number}`}
            amountLabel={(number) => `Payment on invoice ${number}`}
            footer={
              <>
                <tr>
                  <td colSpan={6}>Applied</td>
                  <td className="num">{formatMoney(applied)}</td>
                </tr>
                {allocation.credit > 0 && (
                  <tr>
                    <td colSpan={6}>Kept as credit</td>
                    <td className="num">{formatMoney(allocation.credit)}</td>
                  </tr>
                )}
              </>
            }
          />
          {firstRowError && <p className="form-error">{firstRowError}</p>}
        </>
      )}
      <label className="field">
        <span>Memo</span>
        <input placeholder="Optional" value={memo} onChange={(e) => setMemo(e.target.value)} />
      </label>
      <EntryEffects title="What this payment does" accounts={accounts} splits={allocation.lines} />
    </TransactionFormShell>
  );
}
