// Split: one bank line recorded across several categories.
import { useState } from 'react';
import { formatMoney, parseMoney } from '../format';
import type { AccountRow, PayeeRow } from '../ledger';
import { errorText } from '../shell';
import { AccountPicker, Dialog, PayeeField } from '../ui';
import { categoryOrder } from './LineRows';
import { recordSplitBankLine, splitFooter, type RecordLine, type SplitDialogLine } from './recording';

export interface SplitDialogProps {
  line: RecordLine;
  accounts: readonly AccountRow[];
  payees: readonly PayeeRow[];
  start: { payeeName: string; categoryId: number | null };
  // The files chosen on the line, stored with its transaction.
  files?: readonly string[];
  // Answers the message; the page reloads.
  onClose: (message?: string) => void;
}

const emptyLine = (): SplitDialogLine => ({ categoryId: null, description: '', amountText: '' });

export function SplitDialog({ line, accounts, payees, start, files = [], onClose }: SplitDialogProps) {
  const target = Math.abs(line.amount);
  const [payeeName, setPayeeName] = useState(start.payeeName);
  const [lines, setLines] = useState<SplitDialogLine[]>([{ categoryId: start.categoryId, description: '', amountText: formatMoney(target) }, emptyLine()]);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const footer = splitFooter(lines, target);
  const change = (k: number, patch: Partial<SplitDialogLine>) => setLines(lines.map((l, i) => (i === k ? { ...l, ...patch } : l)));
  // An empty amount takes what is left to assign when it gets the focus.
  const fillRest = (k: number) => {
    if (lines[k].amountText.trim() !== '') return;
    const assigned = lines.reduce((s, l) => s + (parseMoney(l.amountText) ?? 0), 0);
    if (assigned < target) change(k, { amountText: formatMoney(target - assigned) });
  };

  const add = async () => {
    setBusy(true);
    setError(null);
    try {
      await recordSplitBankLine(line, { payeeName, lines, memo: '' }, { accounts, payees }, files);
      onClose(`Added ${line.description}, split ${lines.filter((l) => l.categoryId !== null).length} ways.`);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return (
    <Dialog open onClose={() => onClose()} className="dialog split-dialog">
      <h2 className="dialog-title">{`Split ${line.description}`}</h2>
      <div className="dialog-body">
        <p className="muted">{`${line.amount < 0 ? 'Spent' : 'Received'} ${formatMoney(target)} on ${line.date}. Divide it across categories.`}</p>
        <label className="field">
          <span>Payee</span>
          <PayeeField payees={payees} value={payeeName} onChange={setPayeeName} placeholder="Payee (optional)" />
        </label>
        <table className="data-table split-lines">
          <thead>
            <tr>
              <th>Category</th>
              <th>Description</th>
              <th className="num">Amount</th>
              <th aria-label="Remove" />
            </tr>
          </thead>
          <tbody>
            {lines.map((l, k) => (
              <tr key={k}>
                <td>
                  <AccountPicker
                    accounts={accounts}
                    value={l.categoryId}
                    onChange={(id) => change(k, { categoryId: id })}
                    filter={(a) => a.id !== line.account_id}
                    typeOrder={categoryOrder(line.amount)}
                    transfers
                    placeholder="Choose category…"
                    ariaLabel={`Split category ${k + 1}`}
                  />
                </td>
                <td>
                  <input aria-label={`Split description ${k + 1}`} placeholder="Optional" value={l.description} onChange={(e) => change(k, { description: e.target.value })} />
                </td>
                <td>
                  <input
                    aria-label={`Split amount ${k + 1}`}
                    className="num"
                    placeholder="0.00"
                    value={l.amountText}
                    onFocus={() => fillRest(k)}
                    onChange={(e) => change(k, { amountText: e.target.value })}
                  />
                </td>
                <td>
                  {lines.length > 1 && (
                    <button type="button" className="icon-button" aria-label="Remove line" onClick={() => setLines(lines.filter((_, i) => i !== k))}>×</button>
                  )}
                </td>
              </tr>
            ))}
          </tbody>
        </table>
        <button type="button" className="link-button" onClick={() => setLines([...lines, emptyLine()])}>+ Add line</button>
        <p className="split-footer">{footer}</p>
        {error && <p className="form-error" role="alert">{error}</p>}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" data-dismiss onClick={() => onClose()}>Cancel</button>
        <button type="button" className="primary" disabled={busy || footer !== 'Fully assigned'} onClick={() => void add()}>
          {busy ? 'Adding…' : 'Add'}
        </button>
      </div>
    </Dialog>
  );
}
