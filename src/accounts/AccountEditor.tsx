import { useEffect, useMemo, useState } from 'react';
import { usePrefs } from '../companyData';
import { useSyncStatus } from '../db';
import { formatMoney, parseMoney, today } from '../format';
import {
  ACCOUNT_KINDS,
  accountUsage,
  BANK_KIND_GROUP,
  bankingHidden,
  closedPeriodNotice,
  deleteAccount,
  findAccountKind,
  findOpeningEntry,
  loadAccounts,
  mergeAccounts,
  nextAccountCode,
  saveAccount,
  SUBTYPE_CHOICES,
  validateAccount,
  type AccountInput,
  type AccountKind,
  type AccountRow,
  type AccountUsage,
  type OpeningEntry,
} from '../ledger';
import { errorText } from '../shell';
import { canCloseBooks } from '../sync';
import { AccountPicker, DateField, Dialog } from '../ui';
import './accounts.css';

export interface AccountPreset {
  type: string;
  subtype: string | null;
  detail: string | null;
}

export interface AccountEditorProps {
  account: AccountRow | null;
  accounts: AccountRow[];
  preset?: AccountPreset | null;
  initialName?: string;
  bankOnly?: boolean;
  onClose: (message: string | null, newAccountId?: number) => void;
}

const NAME_PLACEHOLDERS: Readonly<Record<string, string>> = {
  checking: 'e.g. Operating Checking',
  savings: 'e.g. Business Savings',
  money_market: 'e.g. Money Market',
  cash: 'e.g. Petty Cash',
  payment_processor: 'e.g. Stripe',
  credit_card: 'e.g. Amex Business Card',
  line_of_credit: 'e.g. Line of Credit',
  loan: 'e.g. Truck Loan',
  receivable: 'e.g. Loan to Owner',
  other_asset: 'e.g. Equipment',
  other_liability: 'e.g. Customer Deposits',
  payable: 'e.g. Accounts Payable',
  equity: "e.g. Owner's Draw",
  income: 'e.g. Service Income',
  expense: 'e.g. Freight & Delivery',
  cogs: 'e.g. Materials',
};

const reportOf = (type: string) => (type === 'income' || type === 'expense' ? 'Profit & Loss' : 'Balance Sheet');
const isBankOrCardSubtype = (subtype: string | null) => subtype === 'bank' || subtype === 'credit_card';

// Only what the business owns, owes or put in has a balance to start from:
// income and expenses start every period at nothing. Receivables and payables
// take theirs from the open invoices and bills, which say who owes what.
const takesOpeningBalance = (type: string, subtype: string | null) =>
  (type === 'asset' || type === 'liability' || type === 'equity') && subtype !== 'receivable' && subtype !== 'payable';

interface EditorForm {
  type: string;
  subtype: string | null;
  code: string;
  institution: string;
  last4: string;
  creditLimit: string;
  balance: string;
  asOf: string;
  name: string;
  description: string;
  active: boolean;
  costOfSales: boolean;
  cashFlow: string;
  detail: string | null;
}

function startingForm(account: AccountRow | null, accounts: AccountRow[], preset: AccountPreset | null, initialName: string): EditorForm {
  if (account) {
    return {
      type: account.type,
      subtype: account.subtype,
      code: account.code ?? nextAccountCode(account.type, accounts),
      institution: account.institution ?? '',
      last4: account.account_last4 ?? '',
      creditLimit: account.credit_limit !== null ? formatMoney(account.credit_limit, false) : '',
      balance: '',
      asOf: account.opened_on ?? today(),
      name: account.name,
      description: account.description ?? '',
      active: account.is_active === 1,
      costOfSales: account.cost_of_sales === 1,
      cashFlow: account.cash_flow ?? '',
      detail: account.detail,
    };
  }
  const type = preset?.type ?? 'expense';
  return {
    type,
    subtype: preset ? preset.subtype : (SUBTYPE_CHOICES[type]?.[0]?.value ?? null),
    code: nextAccountCode(type, accounts),
    institution: '',
    last4: '',
    creditLimit: '',
    balance: '',
    asOf: today(),
    name: initialName,
    description: '',
    active: true,
    costOfSales: false,
    cashFlow: '',
    detail: preset?.detail ?? null,
  };
}

// Creates, edits, merges and deletes one account, and keeps the opening
// balance of a bank or card account.
export function AccountEditor({ account: given, accounts, preset = null, initialName = '', bankOnly = false, onClose }: AccountEditorProps) {
  const { prefs } = usePrefs();
  const role = useSyncStatus()?.role;
  const [account] = useState<AccountRow | null>(given);
  const [form, setForm] = useState(() => startingForm(given, accounts, preset, initialName));
  const [entry, setEntry] = useState<OpeningEntry | null>(null);
  const [hidden, setHidden] = useState(false);
  const [hiddenChanged, setHiddenChanged] = useState(false);
  const [usage, setUsage] = useState<AccountUsage | null>(null);
  const [balanceTouched, setBalanceTouched] = useState(false);
  const [errors, setErrors] = useState<string[]>([]);
  const [busy, setBusy] = useState(false);
  const [merging, setMerging] = useState<number | null | undefined>(undefined);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const editing = account !== null;
  const set = (change: Partial<EditorForm>) => setForm((f) => ({ ...f, ...change }));

  useEffect(() => {
    if (!given) return;
    let live = true;
    Promise.all([findOpeningEntry(given.id), bankingHidden(), accountUsage(given.id)]).then(
      ([found, hiddenIds, used]) => {
        if (!live) return;
        setEntry(found);
        setHidden(hiddenIds.includes(given.id));
        setUsage(used);
        if (found) {
          const own = given.type === 'asset' || given.type === 'expense' ? found.amount : -found.amount;
          set({ balance: formatMoney(own, false), asOf: found.date });
        }
      },
      (e: unknown) => live && setErrors([errorText(e)]),
    );
    return () => {
      live = false;
    };
  }, [given]);

  const kind = findAccountKind(form.type, form.subtype, form.costOfSales, form.detail);
  const mayClose = canCloseBooks(role);
  const hasTransactions = (usage?.transactions ?? 0) > 0;
  const closedLimited = (usage?.closedLines ?? 0) > 0 && !mayClose;
  const others = accounts.filter((a) => a.id !== account?.id);
  const offered = useMemo(
    () =>
      ACCOUNT_KINDS.filter((k) => {
        if (bankOnly && k.group !== BANK_KIND_GROUP) return false;
        if (hasTransactions && k.type !== form.type && !(account?.subtype === null && k.subtype === null)) return false;
        if (closedLimited && account && k.type !== account.type) return false;
        if ((k.subtype === 'receivable' || k.subtype === 'payable') && k.id !== kind.id && others.some((a) => a.subtype === k.subtype)) {
          return false;
        }
        return true;
      }),
    [bankOnly, hasTransactions, closedLimited, form.type, account, kind.id, others],
  );
  const groups = [...new Set(offered.map((k) => k.group))];

  const chooseKind = (next: AccountKind) => {
    const suggested = !editing && form.code === nextAccountCode(form.type, accounts);
    set({
      type: next.type,
      subtype: next.subtype,
      costOfSales: next.costOfSales,
      detail: next.detail,
      ...(suggested ? { code: nextAccountCode(next.type, accounts) } : {}),
    });
  };

  const bankOrCard = isBankOrCardSubtype(form.subtype);
  const showBalance = bankOrCard || (!editing && takesOpeningBalance(form.type, form.subtype));

  const buildInput = (chart: readonly AccountRow[]): AccountInput => {
    let code: string;
    if (prefs.showAccountCodes) code = form.code;
    else code = account?.code ?? (form.code || nextAccountCode(form.type, chart));
    return {
      code,
      name: form.name,
      type: form.type,
      subtype: form.subtype,
      description: form.description,
      isActive: form.active,
      institution: form.institution,
      accountLast4: form.last4,
      creditLimit: form.creditLimit.trim() === '' ? null : parseMoney(form.creditLimit),
      costOfSales: form.costOfSales,
      detail: kind.detail,
      cashFlow: form.cashFlow === '' ? null : form.cashFlow,
    };
  };

  // The opening balance the save stores; none when the user left an account
  // without one untouched.
  const openingOf = (stored: AccountRow | null, balance: number) => {
    const untouched = stored !== null && !stored.opened_on && !entry && !balanceTouched;
    return untouched ? null : { entry, date: form.asOf, balance };
  };

  const save = async () => {
    setErrors([]);
    setBusy(true);
    try {
      let chart = others;
      let input: AccountInput;
      if (!editing) {
        const fresh = await loadAccounts();
        const typedOwn = prefs.showAccountCodes && form.code !== nextAccountCode(form.type, accounts);
        const code = typedOwn ? form.code : nextAccountCode(form.type, fresh);
        if (!typedOwn && prefs.showAccountCodes) set({ code });
        chart = fresh;
        input = { ...buildInput(fresh), code };
      } else {
        input = buildInput(accounts);
      }
      // A balance typed before choosing a kind without one is not kept.
      const balance = !showBalance || form.balance.trim() === '' ? 0 : parseMoney(form.balance);
      const messages = [
        ...validateAccount(input, chart),
        ...(form.creditLimit.trim() !== '' && input.creditLimit === null ? ['Enter the credit limit as an amount, like 5000.'] : []),
        ...(balance === null ? ['Enter the opening balance as an amount, like 2500.00.'] : []),
      ];
      if (messages.length > 0) {
        setErrors(messages);
        return;
      }
      // The account, its opening balance and its place in Banking are one write.
      if (editing) {
        await saveAccount({
          id: account.id,
          input,
          mayCloseBooks: mayClose,
          opening: bankOrCard ? openingOf(account, balance!) : null,
          bankingHidden: hiddenChanged ? hidden : null,
        });
        onClose(`Saved ${form.name.trim()}.`);
        return;
      }
      // Any other account shows no starting line to come back to, so it gets
      // an opening entry only for a balance.
      const opening = bankOrCard || (showBalance && balance !== 0) ? openingOf(null, balance!) : null;
      const id = await saveAccount({ id: null, input, mayCloseBooks: mayClose, opening, bankingHidden: null });
      onClose(`Added ${form.name.trim()}.`, id);
    } catch (e) {
      setErrors([errorText(e)]);
    } finally {
      setBusy(false);
    }
  };

  const merge = async () => {
    if (!account || typeof merging !== 'number') return;
    setBusy(true);
    setErrors([]);
    try {
      const moved = await mergeAccounts(account.id, merging);
      const into = accounts.find((a) => a.id === merging)?.name ?? 'the other account';
      const lines = moved > 0 ? ` (${moved} transaction ${moved === 1 ? 'line' : 'lines'} moved)` : '';
      onClose(`Merged ${account.name} into ${into}${lines}.`, merging);
    } catch (e) {
      setErrors([errorText(e)]);
    } finally {
      setBusy(false);
    }
  };

  const remove = async () => {
    if (!account) return;
    setBusy(true);
    try {
      await deleteAccount(account.id);
      onClose(`Deleted ${account.name}.`);
    } catch (e) {
      setErrors([errorText(e)]);
      setConfirmDelete(false);
    } finally {
      setBusy(false);
    }
  };

  const title = editing ? `Edit ${account.name}` : bankOnly ? 'Add a bank, card, or loan account' : 'New account';
  const storedBalance = usage?.balance ?? 0;
  const typeChanged = editing && hasTransactions && form.type !== account.type;
  const count = usage?.transactions ?? 0;

  return (
    <Dialog open onClose={() => onClose(null)} className="dialog account-editor">
      <form
        onSubmit={(e) => {
          e.preventDefault();
          void save();
        }}
      >
        <h2 className="dialog-title">{title}</h2>
        <label className="field">
          <span>What kind of account?</span>
          <select value={kind.id} onChange={(e) => chooseKind(ACCOUNT_KINDS.find((k) => k.id === e.target.value)!)}>
            {groups.map((group) => (
              <optgroup key={group} label={group}>
                {offered
                  .filter((k) => k.group === group)
                  .map((k) => (
                    <option key={k.id} value={k.id}>
                      {k.label}
                    </option>
                  ))}
              </optgroup>
            ))}
          </select>
        </label>
        <p className="hint">
          <strong>{kind.classified}</strong>
          {` ${kind.hint}`}
          {hasTransactions && account?.subtype && ' It has transactions, so only kinds of the same type are offered.'}
          {closedLimited && !account?.subtype && ' It has transactions in a closed period, so only kinds of the same type are offered.'}
        </p>
        {typeChanged && (
          <p className="notice">
            {`Its ${count} transaction${count === 1 ? '' : 's'} ${
              reportOf(account.type) === reportOf(form.type)
                ? `now count as ${form.type} on the ${reportOf(form.type)}`
                : `move from the ${reportOf(account.type)} to the ${reportOf(form.type)}`
            }, in past periods too. Reports already printed or sent won't match.`}
            {(usage?.closedLines ?? 0) > 0 && <strong>{` ${closedPeriodNotice(account.type, form.type)}`}</strong>}
          </p>
        )}
        <div className="field-row">
          {prefs.showAccountCodes && (
            <label className="field narrow">
              <span>Number</span>
              <input placeholder="Optional" value={form.code} onChange={(e) => set({ code: e.target.value })} />
            </label>
          )}
          <label className="field">
            <span>Name</span>
            <input data-autofocus placeholder={NAME_PLACEHOLDERS[kind.id] ?? 'e.g. Freight & Delivery'} value={form.name} onChange={(e) => set({ name: e.target.value })} />
          </label>
        </div>
        {bankOrCard && (
          <div className="field-row">
            <label className="field">
              <span>{form.subtype === 'credit_card' ? 'Card issuer' : 'Bank'}</span>
              <input
                placeholder={form.subtype === 'credit_card' ? 'e.g. Chase' : 'e.g. Wells Fargo'}
                value={form.institution}
                onChange={(e) => set({ institution: e.target.value })}
              />
            </label>
            <label className="field narrow">
              <span>Last 4 digits</span>
              <input placeholder="1234" inputMode="numeric" value={form.last4} onChange={(e) => set({ last4: e.target.value.replace(/\D/g, '').slice(0, 4) })} />
            </label>
            {form.subtype === 'credit_card' && kind.detail !== 'loan' && (
              <label className="field narrow">
                <span>Credit limit</span>
                <input inputMode="decimal" value={form.creditLimit} onChange={(e) => set({ creditLimit: e.target.value })} />
              </label>
            )}
          </div>
        )}
        {showBalance && (
          <>
            <div className="field-row">
              <label className="field narrow">
                <span>{form.subtype === 'credit_card' ? 'Balance owed' : 'Opening balance'}</span>
                <input
                  inputMode="decimal"
                  placeholder="0.00"
                  value={form.balance}
                  onChange={(e) => {
                    setBalanceTouched(true);
                    set({ balance: e.target.value });
                  }}
                />
              </label>
              <label className="field narrow">
                <span>As of</span>
                <DateField
                  value={form.asOf}
                  onChange={(e) => {
                    setBalanceTouched(true);
                    set({ asOf: e.target.value });
                  }}
                />
              </label>
            </div>
            <p className="hint">
              {editing
                ? "The day this account's books start, and its balance then (zero is fine). Changing them updates the opening entry against Opening Balance Equity."
                : bankOrCard
                  ? "Use the balance from a statement. It's recorded against Opening Balance Equity, and only the last digits of the account number are kept."
                  : "It's recorded against Opening Balance Equity."}
            </p>
          </>
        )}
        <label className="field">
          <span>Description</span>
          <input placeholder="Optional" value={form.description} onChange={(e) => set({ description: e.target.value })} />
        </label>
        {(form.type === 'asset' || form.type === 'liability' || form.type === 'equity') && form.subtype !== 'bank' && (
          <>
            <label className="field">
              <span>Statement of Cash Flows section</span>
              <select value={form.cashFlow} onChange={(e) => set({ cashFlow: e.target.value })}>
                <option value="">Automatic (from the account's kind)</option>
                <option value="operating">Operating activities</option>
                <option value="investing">Investing activities</option>
                <option value="financing">Financing activities</option>
              </select>
            </label>
            <p className="hint">Most accounts can stay automatic. Your accountant may ask for a specific section.</p>
          </>
        )}
        {editing && bankOrCard && (
          <label className="check">
            <input
              type="checkbox"
              checked={!hidden}
              onChange={(e) => {
                setHidden(!e.target.checked);
                setHiddenChanged(true);
              }}
            />
            Show in Banking (turn off for an account you only need on the Balance Sheet, like a loan from a person)
          </label>
        )}
        {editing && (
          <>
            <label className="check">
              <input type="checkbox" checked={form.active} onChange={(e) => set({ active: e.target.checked })} />
              Active (inactive accounts are hidden when choosing an account)
            </label>
            {!form.active && storedBalance !== 0 && (
              <p className="hint">{`This account still has a balance of ${formatMoney(Math.abs(storedBalance))}. It will keep showing in reports.`}</p>
            )}
          </>
        )}
        {editing && merging !== undefined && (
          <div className="merge-box">
            <label className="field">
              <span>{`Merge ${account.name} into`}</span>
              <AccountPicker
                accounts={others}
                value={merging}
                onChange={setMerging}
                filter={(a) => a.type === account.type}
                allowCreate={false}
                placeholder="Choose the account to keep…"
                ariaLabel={`Merge ${account.name} into`}
              />
            </label>
            <p className="hint">{`Its transactions, bank lines, and rules move to the account you keep, then ${account.name} is removed. This can't be undone.`}</p>
            <div className="form-actions">
              <button type="button" className="danger" disabled={busy || typeof merging !== 'number'} onClick={() => void merge()}>
                Merge
              </button>
              <button type="button" className="secondary" onClick={() => setMerging(undefined)}>
                Cancel
              </button>
            </div>
          </div>
        )}
        {errors.length > 0 && (
          <ul className="error-list" role="alert">
            {errors.map((message) => (
              <li key={message}>{message}</li>
            ))}
          </ul>
        )}
        <div className="dialog-buttons">
          {editing && merging === undefined && (
            <button type="button" className="secondary" onClick={() => setMerging(null)}>
              Merge into…
            </button>
          )}
          {editing && usage && usage.transactions === 0 && (
            <button type="button" className={confirmDelete ? 'danger' : 'secondary'} disabled={busy} onClick={() => (confirmDelete ? void remove() : setConfirmDelete(true))}>
              {confirmDelete ? 'Confirm delete' : 'Delete…'}
            </button>
          )}
          <span className="spacer" />
          <button type="button" className="secondary" data-dismiss onClick={() => onClose(null)}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy}>
            {busy ? 'Saving…' : editing ? 'Save' : 'Add account'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
