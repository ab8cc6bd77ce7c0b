import { useEffect, useRef, useState } from 'react';
import { usePrefs } from '../companyData';
import { HistoryDialog } from '../audit';
import { EntryEffects, useFormAttachments, type FormMessage } from '../formShell';
import { formatDate, formatMoney, parseMoney, today } from '../format';
import {
  blankJournalLine,
  checkJournalLines,
  deleteTransaction,
  journalLinesOf,
  journalReferences,
  nextDay,
  nextReference,
  referencePrefix,
  saveTransaction,
  saveTransactions,
  suggestBalancingAmount,
  validateTransaction,
  type AccountRow,
  type JournalLine,
  type SavedTransaction,
  type TransactionInput,
} from '../ledger';
import { errorText } from '../shell';
import {
  AccountPicker,
  ConfirmDialog,
  DateField,
  HelpDot,
  hasTagChoices,
  LineTagButton,
  Switch,
  useTagChoices,
  useUnsavedChanges,
} from '../ui';
import { postReversal, reversalSave } from './postReversal';

interface KeyedLine extends JournalLine {
  key: number;
}

let nextLineKey = 1;
const keyed = (line: JournalLine): KeyedLine => ({ ...line, key: nextLineKey++ });
const twoBlankLines = () => [keyed(blankJournalLine()), keyed(blankJournalLine())];

export interface JournalEntryFormProps {
  accounts: AccountRow[];
  editing: SavedTransaction | null;
  onPosted: () => void;
  onFinish: (message?: string) => void;
}

function balanceBadge(totalDebit: number, totalCredit: number): { text: string; good: boolean | null } {
  if (totalDebit === 0 && totalCredit === 0) return { text: 'Enter debits and credits', good: null };
  const difference = totalDebit - totalCredit;
  if (difference === 0) return { text: 'Balanced', good: true };
  return {
    text: `Out of balance by ${formatMoney(Math.abs(difference))}${difference > 0 ? ' (needs credit)' : ' (needs debit)'}`,
    good: false,
  };
}

// One journal entry: a new one, or a saved one being corrected.
export function JournalEntryForm({ accounts, editing, onPosted, onFinish }: JournalEntryFormProps) {
  const { prefs } = usePrefs();
  const choices = useTagChoices();
  const showTags = hasTagChoices(choices, false);
  const [date, setDate] = useState(editing?.txn.date ?? today());
  const [number, setNumber] = useState(editing?.txn.reference ?? '');
  const [numberTyped, setNumberTyped] = useState(editing !== null);
  const [memo, setMemo] = useState(editing?.txn.memo ?? '');
  const [lines, setLines] = useState<KeyedLine[]>(() =>
    editing ? padded(journalLinesOf(editing.txn).map(keyed)) : twoBlankLines(),
  );
  const [showErrors, setShowErrors] = useState(false);
  const [reverse, setReverse] = useState(false);
  const [reverseDate, setReverseDate] = useState<string | null>(null);
  const [message, setMessage] = useState<FormMessage | null>(null);
  const [busy, setBusy] = useState(false);
  const [clearCount, setClearCount] = useState(0);
  const [confirmDelete, setConfirmDelete] = useState(false);
  const [history, setHistory] = useState(false);
  const attachments = useFormAttachments(editing?.id ?? null);

  const check = checkJournalLines(lines);
  const effects = { lines, accounts };
  const snapshot = JSON.stringify([date, numberTyped ? number : null, memo, lines.map(({ key: _key, ...line }) => line)]);

  // The next journal number of a new entry, until the user types one.
  const numberRun = useRef(0);
  useEffect(() => {
    if (editing || numberTyped || !date) return;
    const run = ++numberRun.current;
    journalReferences(referencePrefix(prefs.yourName, date)).then(
      (existing) => {
        if (run === numberRun.current) setNumber(nextReference(prefs.yourName, date, existing));
      },
      () => undefined,
    );
  }, [date, prefs.yourName, clearCount, numberTyped, editing]);

  const changeLine = (index: number, change: Partial<JournalLine>) => {
    setMessage(null);
    setLines((current) => current.map((line, i) => (i === index ? { ...line, ...change } : line)));
  };

  const chooseAccount = (index: number, accountId: number) => {
    const suggestion = suggestBalancingAmount(lines, index);
    changeLine(index, { accountId, ...(suggestion ?? {}) });
  };

  const tidyAmount = (index: number, side: 'debit' | 'credit') => {
    const text = lines[index][side];
    const cents = text.trim() === '' ? null : parseMoney(text);
    if (cents !== null) changeLine(index, { [side]: formatMoney(cents, false) });
  };

  const removeLine = (index: number) => {
    setMessage(null);
    setLines((current) => padded(current.filter((_, i) => i !== index)));
  };

  const record = (): TransactionInput => {
    const reference = number.trim();
    const note = memo.trim();
    return { date, ...(reference ? { reference } : {}), ...(note ? { memo: note } : {}), splits: check.splits };
  };

  const clear = () => {
    setNumber('');
    setNumberTyped(false);
    setMemo('');
    setLines(twoBlankLines());
    setShowErrors(false);
    setReverse(false);
    setReverseDate(null);
    setClearCount((n) => n + 1);
  };

  const save = async (): Promise<boolean> => {
    const txn = record();
    const problems = validateTransaction(txn);
    if (!check.canPost || problems.length > 0) {
      setShowErrors(true);
      setMessage({
        kind: 'error',
        text: problems[0] ?? (check.difference === 0 ? 'Fix the highlighted lines.' : 'Debits and credits must be equal.'),
      });
      return false;
    }
    setBusy(true);
    setMessage(null);
    try {
      if (editing) {
        await saveTransaction(txn, editing.id);
        markClean();
        onFinish(`Saved changes to transaction #${editing.id}.`);
        return true;
      }
      // The entry, its files and its reversal are one write: all posted, or
      // nothing and the form keeps what was typed.
      const on = reverseDate ?? nextDay(date);
      const [id, reversal] = await saveTransactions([
        { txn, attachments: attachments.filesToSave() },
        ...(reverse ? [reversalSave(txn, 0, on)] : []),
      ]);
      attachments.clearPending();
      clear();
      const text = reversal ? `Posted transaction #${id}, and #${reversal} reversing it on ${formatDate(on)}.` : `Posted transaction #${id}.`;
      setMessage({ kind: 'ok', text });
      onPosted();
      return true;
    } catch (e) {
      setMessage({ kind: 'error', text: errorText(e) });
      return false;
    } finally {
      setBusy(false);
    }
  };
  const { markClean } = useUnsavedChanges(snapshot, save, clearCount);

  const reverseEdited = async () => {
    if (!editing) return;
    const on = nextDay(editing.txn.date);
    setBusy(true);
    try {
      const reversal = await postReversal(editing.txn, editing.id, on);
      markClean();
      onFinish(`Posted #${reversal}, reversing #${editing.id} on ${formatDate(on)}.`);
    } catch (e) {
      setMessage({ kind: 'error', text: errorText(e) });
    } finally {
      setBusy(false);
    }
  };

  const remove = async () => {
    if (!editing) return;
    setBusy(true);
    try {
      await deleteTransaction(editing.id);
      markClean();
      onFinish(`Deleted transaction #${editing.id}.`);
    } catch (e) {
      setConfirmDelete(false);
      setMessage({ kind: 'error', text: errorText(e) });
    } finally {
      setBusy(false);
    }
  };

  const badge = balanceBadge(check.totalDebit, check.totalCredit);
  const canReverse = editing && (!editing.txn.kind || editing.txn.kind === 'journal');
  const reverseOn = editing ? nextDay(editing.txn.date) : '';

  return (
    <form
      className="screen-card journal-form"
      onSubmit={(event) => {
        event.preventDefault();
        void save();
      }}
    >
      {editing && (
        <div className="editing-banner">
          <strong>{`Editing transaction #${editing.id}`}</strong>
          <button type="button" className="link-button" onClick={() => setHistory(true)}>
            History
          </button>
          <button type="button" className="link-button" onClick={() => onFinish()}>
            Cancel editing
          </button>
        </div>
      )}
      <div className="field-row">
        <label className="field narrow">
          <span>Date</span>
          <DateField value={date} onChange={(e) => setDate(e.target.value)} required />
        </label>
        <label className="field narrow">
          <span>Journal no.</span>
          <input
            placeholder="e.g. 261025-1"
            value={number}
            onChange={(e) => {
              setNumber(e.target.value);
              setNumberTyped(true);
            }}
          />
        </label>
        <label className="field">
          <span>Memo</span>
          <textarea className="growing-textarea" rows={1} placeholder="What was this for?" value={memo} onChange={(e) => setMemo(e.target.value)} />
        </label>
      </div>
      <table className="journal-lines">
        <thead>
          <tr>
            <th>Account</th>
            <th>Line memo</th>
            <th className="num" title="Debits increase assets and expenses, and decrease liabilities, equity, and income.">
              Debit
            </th>
            <th className="num" title="Credits increase liabilities, equity, and income, and decrease assets and expenses.">
              Credit
            </th>
            {showTags && <th />}
            <th />
          </tr>
        </thead>
        <tbody>
          {lines.map((line, index) => {
            const error = showErrors ? check.lineErrors[index] : null;
            return [
              <tr key={line.key} className={error ? 'has-error' : undefined}>
                <td>
                  <AccountPicker accounts={accounts} value={line.accountId} onChange={(id) => chooseAccount(index, id)} ariaLabel={`Account, line ${index + 1}`} />
                </td>
                <td>
                  <input aria-label={`Line memo, line ${index + 1}`} value={line.memo} onChange={(e) => changeLine(index, { memo: e.target.value })} />
                </td>
                <td className="num">
                  <input
                    inputMode="decimal"
                    aria-label={`Debit, line ${index + 1}`}
                    value={line.debit}
                    onChange={(e) => changeLine(index, e.target.value !== '' ? { debit: e.target.value, credit: '' } : { debit: '' })}
                    onBlur={() => tidyAmount(index, 'debit')}
                  />
                </td>
                <td className="num">
                  <input
                    inputMode="decimal"
                    aria-label={`Credit, line ${index + 1}`}
                    value={line.credit}
                    onChange={(e) => changeLine(index, e.target.value !== '' ? { credit: e.target.value, debit: '' } : { credit: '' })}
                    onBlur={() => tidyAmount(index, 'credit')}
                  />
                </td>
                {showTags && choices && (
                  <td>
                    <LineTagButton
                      line={{ key: String(line.key), projectId: line.projectId, track1Id: line.track1Id, track2Id: line.track2Id }}
                      choices={choices}
                      iconOnly
                      onChange={(tags) =>
                        changeLine(index, {
                          projectId: tags.projectId ?? undefined,
                          track1Id: tags.track1Id ?? undefined,
                          track2Id: tags.track2Id ?? undefined,
                        })
                      }
                    />
                  </td>
                )}
                <td>
                  <button type="button" className="remove-line" aria-label="Remove line" title="Remove line" onClick={() => removeLine(index)}>
                    ×
                  </button>
                </td>
              </tr>,
              error ? (
                <tr key={`${line.key}-error`} className="line-error">
                  <td colSpan={showTags ? 6 : 5}>{error}</td>
                </tr>
              ) : null,
            ];
          })}
        </tbody>
      </table>
      <div className="journal-footer">
        <button type="button" className="link-button" onClick={() => setLines((current) => [...current, keyed(blankJournalLine())])}>
          + Add line
        </button>
        <span className="spacer" />
        <span className={badge.good === null ? 'badge' : badge.good ? 'badge badge-good' : 'badge badge-bad'}>{badge.text}</span>
        <span className="totals">{formatMoney(check.totalDebit)}</span>
        <span className="totals">{formatMoney(check.totalCredit)}</span>
      </div>
      {!editing && (
        <div className="journal-reverse">
          <Switch label="Reverse it on" checked={reverse} onChange={setReverse} />
          <span>Reverse it on</span>
          <span className="reverse-date">
            <DateField
              aria-label="Reverse on"
              value={reverseDate ?? (date ? nextDay(date) : '')}
              disabled={!reverse}
              onChange={(e) => setReverseDate(e.target.value)}
            />
          </span>
          <HelpDot guide="transfers-and-journal-entries" section="journal-entries">
            About reversing entries
          </HelpDot>
        </div>
      )}
      <EntryEffects title="What this entry does" {...effects} />
      {attachments.panel}
      <div className="form-actions">
        {message && (
          <p className={`form-message ${message.kind}`} role={message.kind === 'error' ? 'alert' : 'status'}>
            {message.text}
          </p>
        )}
        <span className="spacer" />
        {editing ? (
          <>
            <button type="button" className="secondary" data-writes disabled={busy} onClick={() => setConfirmDelete(true)}>
              Delete…
            </button>
            {canReverse && (
              <button type="button" className="secondary" data-writes disabled={busy} title={`Post the opposite entry on ${formatDate(reverseOn)}`} onClick={() => void reverseEdited()}>
                {`Reverse on ${formatDate(reverseOn)}`}
              </button>
            )}
            <button type="button" className="secondary" disabled={busy} onClick={() => onFinish()}>
              Cancel
            </button>
            <button type="submit" className="primary" disabled={busy}>
              {busy ? 'Saving…' : 'Save changes'}
            </button>
          </>
        ) : (
          <>
            <button type="button" className="secondary" disabled={busy} onClick={() => { clear(); setMessage(null); }}>
              Clear
            </button>
            <button type="submit" className="primary" disabled={busy}>
              {busy ? 'Posting…' : 'Post transaction'}
            </button>
          </>
        )}
      </div>
      <ConfirmDialog
        open={confirmDelete}
        danger
        busy={busy}
        title={`Delete transaction #${editing?.id}?`}
        confirmLabel="Delete transaction"
        body="This permanently removes the transaction and all of its lines. Account balances and reports will change. This can't be undone."
        onConfirm={() => void remove()}
        onCancel={() => setConfirmDelete(false)}
      />
      {history && editing && <HistoryDialog txnId={editing.id} title={`Journal entry #${editing.id}`} onClose={() => setHistory(false)} />}
    </form>
  );
}

// Removing lines keeps at least two.
function padded(lines: KeyedLine[]): KeyedLine[] {
  const result = [...lines];
  while (result.length < 2) result.push(keyed(blankJournalLine()));
  return result;
}
