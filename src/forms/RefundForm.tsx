import { useMemo, useState } from 'react';
import { formatMoney, today } from '../format';
import { deleteTransaction, isBankOrCard, saveTransaction, type AccountRow, type PayeeRow, type SavedTransaction } from '../ledger';
import { allocatePayment, openCredits } from '../sales';
import { AccountPicker, ComboBox, DateField, type ComboOption } from '../ui';
import { selectedRows, useApplyRows, type ApplyRow } from './applyRows';
import { ApplyTable } from './ApplyTable';
import { EntryEffects, TransactionFormShell, useFormSave } from '../formShell';

export interface RefundRole {
  kind: 'refund' | 'vendor_refund';
  creditKind: 'credit_memo' | 'vendor_credit';
  title: string;
  noun: string;
  partyLabel: string;
  moneyLabel: string;
  creditNoun: string;
  noCredit: string;
  createLink: string;
  controlSubtype: 'receivable' | 'payable';
  control: 'Receivable' | 'Payable';
  direction: 'in' | 'out';
}

export const REFUND_ROLES: Readonly<Record<'customer' | 'vendor', RefundRole>> = {
  customer: {
    kind: 'refund',
    creditKind: 'credit_memo',
    title: 'Refund to customer',
    noun: 'refund',
    partyLabel: 'Customer',
    moneyLabel: 'Refund from',
    creditNoun: 'credit memo',
    noCredit: 'has no credit to refund.',
    createLink: 'Create a credit memo first',
    controlSubtype: 'receivable',
    control: 'Receivable',
    direction: 'out',
  },
  vendor: {
    kind: 'vendor_refund',
    creditKind: 'vendor_credit',
    title: 'Refund from vendor',
    noun: 'vendor refund',
    partyLabel: 'Vendor',
    moneyLabel: 'Deposit to',
    creditNoun: 'vendor credit',
    noCredit: 'has no credit to be refunded.',
    createLink: 'Enter a vendor credit first',
    controlSubtype: 'payable',
    control: 'Payable',
    direction: 'in',
  },
};

export interface RefundFormProps {
  role: 'customer' | 'vendor';
  accounts: AccountRow[];
  editing: SavedTransaction | null;
  cashDefault: number | null;
  parties: PayeeRow[];
  presetPartyId: number | null;
  presetCreditId: number | null;
  onClose: (message?: string) => void;
  onCreateCredit: (partyId: number) => void;
}

function creditNumber(kind: string, reference: string | null): string {
  if (kind === 'payment') return reference ? `Payment ${reference}` : 'Payment';
  return reference || 'No number';
}

// Money paid back to a customer out of their credits, or received back from a
// vendor out of their vendor credits.
export function RefundForm(props: RefundFormProps) {
  const { role, accounts, editing, cashDefault, parties, presetPartyId, presetCreditId, onClose, onCreateCredit } = props;
  const r = REFUND_ROLES[role];
  const isNew = editing === null;
  const moneyAccount = () => {
    const line = editing?.txn.splits.find((s) => isBankOrCard(accounts.find((a) => a.id === s.accountId) ?? {}));
    return line?.accountId ?? cashDefault ?? accounts.find((a) => a.subtype === 'bank' && a.is_active === 1)?.id ?? null;
  };
  const [partyId, setPartyId] = useState<number | null>(editing?.txn.payeeId ?? presetPartyId);
  const [date, setDate] = useState(editing?.txn.date ?? today());
  const [moneyId, setMoneyId] = useState<number | null>(moneyAccount);
  const [reference, setReference] = useState(editing?.txn.reference ?? '');
  const [memo, setMemo] = useState(editing?.txn.memo ?? '');
  const [showRowErrors, setShowRowErrors] = useState(false);
  const { saving, message, setMessage, attempt } = useFormSave();
  const controlId = accounts.find((a) => a.subtype === r.controlSubtype && a.is_active === 1)?.id ?? null;
  const party = parties.find((p) => p.id === partyId) ?? null;

  const apply = useApplyRows(partyId, async (id) => {
    const credits = await openCredits(r.creditKind, id, editing?.id ?? null);
    return credits.map((c): ApplyRow => {
      const here = c.applied_here > 0;
      const preset = isNew && c.id === presetCreditId;
      return {
        invoiceId: c.id,
        number: creditNumber(c.kind, c.number),
        date: c.date,
        dueDate: null,
        total: c.total,
        open: c.open,
        selected: here || preset,
        amount: here ? formatMoney(c.applied_here, false) : preset ? formatMoney(c.open, false) : '',
      };
    });
  });

  // The refund's own words: its credit documents and its control account.
  const allocation = allocatePayment(moneyId, controlId, apply.rows, r.direction, '', {
    document: r.creditNoun,
    control: r.control,
  });
  const options = useMemo<ComboOption[]>(
    () => parties.filter((p) => p.is_active === 1 || p.id === partyId).map((p) => ({ id: p.id, name: p.name })),
    [parties, partyId],
  );
  const snapshot = JSON.stringify([partyId, date, moneyId, reference, memo, selectedRows(apply.rows)]);

  const save = async (): Promise<boolean> => {
    if (partyId === null) {
      setMessage({ kind: 'error', text: `Choose the ${r.partyLabel.toLowerCase()}.` });
      return false;
    }
    if (!allocation.canSave) {
      setShowRowErrors(true);
      setMessage({ kind: 'error', text: allocation.errors[0] ?? `Choose a ${r.creditNoun} to apply this to.` });
      return false;
    }
    return attempt(async () => {
      const ref = reference.trim();
      const note = memo.trim();
      await saveTransaction(
        {
          kind: r.kind,
          date,
          ...(ref ? { reference: ref } : {}),
          ...(note ? { memo: note } : {}),
          payeeId: partyId,
          splits: allocation.lines,
          applications: allocation.applications,
        },
        editing?.id ?? null,
      );
      const name = party?.name ?? '';
      onClose(
        role === 'customer'
          ? `Saved a ${formatMoney(allocation.total)} ${r.noun} to ${name}.`
          : `Saved a ${formatMoney(allocation.total)} ${r.noun} from ${name}.`,
      );
      return true;
    });
  };

  const rowErrors = showRowErrors ? allocation.rowErrors : [];
  const creditTitle = r.creditNoun.charAt(0).toUpperCase() + r.creditNoun.slice(1);
  return (
    <TransactionFormShell
      title={isNew ? r.title : `Edit ${r.noun}`}
      editingId={editing?.id ?? null}
      noun={r.noun}
      saving={saving}
      message={message}
      onSubmit={save}
      onCancel={() => onClose()}
      onDelete={async () => {
        await deleteTransaction(editing!.id);
        onClose(`Deleted the ${r.noun}. The credit is available again.`);
      }}
      onVoided={role === 'customer' ? () => onClose(`Voided the ${r.noun}. The credit is available again.`) : undefined}
      voidNote={role === 'customer' ? 'The credit it paid out is available again.' : undefined}
      snapshot={snapshot}
      resetKey={apply.loaded}
    >
      <div className="field-row">
        <label className="field">
          <span>{r.partyLabel}</span>
          <ComboBox
            options={options}
            selectedId={partyId}
            onSelect={(id) => setPartyId(typeof id === 'number' ? id : null)}
            placeholder={`Choose a ${r.partyLabel.toLowerCase()}…`}
            ariaLabel={r.partyLabel}
            disabled={!isNew}
            autoFocus={isNew && partyId === null}
          />
        </label>
        <label className="field narrow">
          <span>Date</span>
          <DateField value={date} onChange={(e) => setDate(e.target.value)} required />
        </label>
      </div>
      <div className="field-row">
        <label className="field">
          <span>{r.moneyLabel}</span>
          <AccountPicker accounts={accounts} value={moneyId} onChange={setMoneyId} filter={isBankOrCard} allowCreate="bank" ariaLabel={r.moneyLabel} />
        </label>
        <label className="field narrow">
          <span>Check # / reference</span>
          <input placeholder="Optional" value={reference} onChange={(e) => setReference(e.target.value)} />
        </label>
      </div>
      {partyId !== null &&
        (apply.loading ? (
          <p className="muted">Loading credits…</p>
        ) : apply.error ? (
          <p className="form-error">{apply.error}</p>
        ) : apply.rows.length === 0 ? (
          <p className="notice">
            {`${party?.name ?? ''} ${r.noCredit} `}
            <button type="button" className="link-button" onClick={() => onCreateCredit(partyId)}>
              {r.createLink}
            </button>
            .
          </p>
        ) : (
          <ApplyTable
            apply={apply}
            rowErrors={rowErrors}
            headers={{ document: creditTitle, total: 'Credit', open: 'Available', amount: 'Refund' }}
            showDue={false}
            tickLabel={(number) => `Refund ${number}`}
            amountLabel={(number) => `Refund amount ${number}`}
            footer={
              <tr>
                <td colSpan={5}>{`Total ${r.noun}`}</td>
                <td className="num">{formatMoney(allocation.total)}</td>
              </tr>
            }
          />
        ))}
      <label className="field">
        <span>Memo</span>
        <input placeholder="Optional" value={memo} onChange={(e) => setMemo(e.target.value)} />
      </label>
      <EntryEffects title={`What this ${r.noun} does`} accounts={accounts} splits={allocation.lines} />
    </TransactionFormShell>
  );
}
