// The bank rule dialog, from the Rules page or from a line on Banking: when
// an imported line looks like this, then propose that payee and category.
import { useState } from 'react';
import { formatMoney, parseMoney } from '../format';
import { isBankOrCard, namedPayeeForSave, type AccountRow, type PayeeRow } from '../ledger';
import { errorText } from '../shell';
import { AccountPicker, Dialog, PayeeField } from '../ui';
import { categoryOrder } from './LineRows';
import { deleteBankRule, liveCountText, ruleFormProblem, saveBankRule, type BankRule } from './rules';
import type { BankLine } from './types';

export type RuleStart = Partial<Pick<BankRule, 'name' | 'direction' | 'match_type' | 'match_text' | 'category_id' | 'account_id'>> & { payeeName?: string };

export interface RuleDialogProps {
  rule: BankRule | null;
  initial?: RuleStart;
  accounts: readonly AccountRow[];
  payees: readonly PayeeRow[];
  // The lines waiting for review, for the live count.
  lines?: readonly Pick<BankLine, 'account_id' | 'amount' | 'description'>[];
  onClose: (message?: string) => void;
}

const centsText = (cents: number | null) => (cents === null ? '' : formatMoney(cents));

export function RuleDialog({ rule, initial = {}, accounts, payees, lines, onClose }: RuleDialogProps) {
  const start = { ...rule, ...initial };
  const [name, setName] = useState(start.name ?? '');
  const [accountId, setAccountId] = useState<number | null>(start.account_id ?? null);
  const [direction, setDirection] = useState<BankRule['direction']>(start.direction ?? 'any');
  const [matchType, setMatchType] = useState<BankRule['match_type']>(start.match_type ?? 'contains');
  const [text, setText] = useState(start.match_text ?? '');
  const [minText, setMinText] = useState(centsText(rule?.amount_min ?? null));
  const [maxText, setMaxText] = useState(centsText(rule?.amount_max ?? null));
  const [payeeName, setPayeeName] = useState(initial.payeeName ?? payees.find((p) => p.id === rule?.payee_id)?.name ?? '');
  const [categoryId, setCategoryId] = useState<number | null>(start.category_id ?? null);
  const [memo, setMemo] = useState(rule?.memo ?? '');
  const [autoAdd, setAutoAdd] = useState(Boolean(rule?.auto_add));
  const [active, setActive] = useState(rule ? Boolean(rule.is_active) : true);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [confirmDelete, setConfirmDelete] = useState(false);

  const min = minText.trim() === '' ? null : parseMoney(minText);
  const max = maxText.trim() === '' ? null : parseMoney(maxText);
  const typed: BankRule = {
    id: rule?.id ?? 0, name, position: rule?.position ?? 0, account_id: accountId, direction, match_type: matchType, match_text: text,
    amount_min: min, amount_max: max, payee_id: null, category_id: categoryId, memo, auto_add: autoAdd ? 1 : 0, is_active: 1,
  };

  const save = async () => {
    const problem = ruleFormProblem({ minText, maxText, min, max, categoryId, payeeName, autoAdd });
    if (problem) return setError(problem);
    setBusy(true);
    setError(null);
    try {
      // Checked before a payee is added for the rule.
      if (name.trim() === '') throw 'Give the rule a name.';
      if (text.trim() === '') throw 'Enter the text to look for in the description.';
      // A payee named for the first time is added with the rule, in one write.
      const payee = await namedPayeeForSave(payeeName, undefined, payees);
      await saveBankRule(
        rule?.id ?? null,
        {
          ...typed,
          amount_min: min === null ? null : Math.abs(min),
          amount_max: max === null ? null : Math.abs(max),
          payee_id: payee?.id ?? null,
          is_active: active ? 1 : 0,
        },
        payee?.writes ?? [],
      );
      onClose(`${rule ? 'Saved' : 'Added'} rule “${name.trim()}”.`);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  const remove = async () => {
    if (!rule) return;
    setBusy(true);
    try {
      await deleteBankRule(rule.id);
      onClose(`Deleted rule “${rule.name}”.`);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return (
    <Dialog open onClose={() => onClose()} className="dialog rule-dialog">
      <h2 className="dialog-title">{rule ? 'Edit rule' : 'New bank rule'}</h2>
      <div className="dialog-body">
        <label className="field">
          <span>Rule name</span>
          <input value={name} placeholder="e.g. Verizon" onChange={(e) => setName(e.target.value)} data-autofocus />
        </label>
        <h3>When an imported line…</h3>
        <label className="field">
          <span>Is in</span>
          <AccountPicker accounts={accounts} value={accountId} onChange={setAccountId} filter={isBankOrCard} placeholder="Any bank or card account" ariaLabel="Is in" />
        </label>
        <label className="field">
          <span>And is</span>
          <select value={direction} onChange={(e) => setDirection(e.target.value as BankRule['direction'])}>
            <option value="any">Money in or out</option>
            <option value="out">Money out</option>
            <option value="in">Money in</option>
          </select>
        </label>
        <div className="field-row">
          <label className="field narrow">
            <span>Description</span>
            <select value={matchType} onChange={(e) => setMatchType(e.target.value as BankRule['match_type'])}>
              <option value="contains">contains</option>
              <option value="starts">starts with</option>
              <option value="equals">is exactly</option>
            </select>
          </label>
          <label className="field">
            <span>Text</span>
            <input value={text} placeholder="VERIZON WIRELESS" onChange={(e) => setText(e.target.value)} />
          </label>
        </div>
        <div className="field-row">
          <label className="field narrow">
            <span>Amount at least (optional)</span>
            <input value={minText} inputMode="decimal" onChange={(e) => setMinText(e.target.value)} />
          </label>
          <label className="field narrow">
            <span>Amount at most (optional)</span>
            <input value={maxText} inputMode="decimal" onChange={(e) => setMaxText(e.target.value)} />
          </label>
        </div>
        {lines && text.trim() !== '' && <p className="muted live-count">{liveCountText(typed, lines)}</p>}
        <h3>Then…</h3>
        <label className="field">
          <span>Payee</span>
          <PayeeField payees={payees} value={payeeName} onChange={setPayeeName} placeholder="Optional" />
        </label>
        <label className="field">
          <span>Category</span>
          <AccountPicker
            accounts={accounts}
            value={categoryId}
            onChange={setCategoryId}
            filter={(a) => a.id !== accountId}
            typeOrder={categoryOrder(direction === 'in' ? 1 : -1)}
            transfers
            placeholder="Choose category…"
            ariaLabel="Category"
          />
        </label>
        <label className="field">
          <span>Memo</span>
          <input value={memo} placeholder="Optional, added to the transaction" onChange={(e) => setMemo(e.target.value)} />
        </label>
        <label className="check">
          <input type="checkbox" checked={autoAdd} onChange={(e) => setAutoAdd(e.target.checked)} /> Add matching lines automatically after import (no review needed)
        </label>
        {rule && (
          <label className="check">
            <input type="checkbox" checked={active} onChange={(e) => setActive(e.target.checked)} /> Active
          </label>
        )}
        {error && <p className="form-error" role="alert">{error}</p>}
      </div>
      <div className="dialog-buttons">
        {rule && (
          <button type="button" className="danger" disabled={busy} onClick={() => (confirmDelete ? void remove() : setConfirmDelete(true))}>
            {confirmDelete ? 'Confirm delete' : 'Delete…'}
          </button>
        )}
        <span className="spacer" />
        <button type="button" className="secondary" data-dismiss onClick={() => onClose()}>Cancel</button>
        <button type="button" className="primary" disabled={busy} onClick={() => void save()}>
          {busy ? 'Saving…' : rule ? 'Save rule' : 'Add rule'}
        </button>
      </div>
    </Dialog>
  );
}
