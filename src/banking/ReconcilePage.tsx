import { useCallback, useEffect, useMemo, useRef, useState } from 'react';
import { fileNameOfPath, isReadableDocument, pickStatementFile, readDocument, useFileDrop } from '../attachments';
import { formatMoney } from '../format';
import { classSign, loadAccounts, loadBankDates, reconcileSums, type AccountRow } from '../ledger';
import { errorText } from '../shell';
import { DateField, PageStatus, PaperclipIcon, showToast, useQuery } from '../ui';
import { PastReconciliations } from './PastReconciliations';
import { ReconcileLines } from './ReconcileLines';
import {
  attachStatement, finishReconciliation, loadReconcileData, loadReconcileDraft, loadReconciliations, saveReconcileDraft,
  type Reconciliation, type UnclearedLine,
} from './reconcileData';
import {
  accountOfDigits, autoTicked, autoTicks, defaultStatementDate, draftOf, endingOf, fillFromReading, finishedMessage, isEmptyDraft,
  keepEditsMadeWhileLoading,
  isLiabilitySide, readingBanner, restoreTicks, splitByDate, type ReconcileDraft,
} from './reconcileScreen';
import { readStatementText, type StatementReading } from './statementText';
import './reconcile.css';

export const DROP_STATEMENT = 'Drop the statement to attach and read it';

export interface ReconcilePageProps {
  accountId: number | null;
  onAccountChange: (accountId: number) => void;
  onBack: () => void;
  onOpenTransaction: (id: number) => void;
}

// What the user is doing with one statement: the draft's fields, with the
// ticks as a set.
interface Work extends Omit<ReconcileDraft, 'checked'> {
  checked: ReadonlySet<number>;
}

interface Loaded {
  accountId: number;
  last: Reconciliation | null;
  lines: UnclearedLine[];
  past: (Reconciliation & { lines: number })[];
}

// A statement read while another account was shown, carried to the account
// its digits name.
interface Carry {
  path: string;
  reading: StatementReading;
  autofill: boolean;
}

const freshWork = (): Work => ({
  statementDate: defaultStatementDate(),
  dateTouched: false,
  endingText: '',
  checked: new Set(),
  statementPath: null,
  reading: null,
  auto: [],
  manual: [],
});

async function loadAccountData(accountId: number): Promise<Loaded> {
  const bankDates = await loadBankDates(accountId);
  const [{ last, lines }, past] = await Promise.all([loadReconcileData(accountId, bankDates), loadReconciliations(accountId)]);
  return { accountId, last, lines, past };
}

function workFromDraft(draft: ReconcileDraft | null, lines: readonly UnclearedLine[]): Work {
  if (!draft) return freshWork();
  return {
    ...draft,
    statementDate: draft.statementDate || defaultStatementDate(),
    checked: restoreTicks(draft.checked, lines),
  };
}

// Reconciling one account against a statement: its ending date and balance,
// the lines it shows ticked until the difference is nothing, then finished
// with the statement kept; past reconciliations below, the newest undoable.
export function ReconcilePage({ accountId: initialAccount, onAccountChange, onBack, onOpenTransaction }: ReconcilePageProps) {
  const accounts = useQuery(() => loadAccounts(), []);
  const [accountId, setAccountId] = useState<number | null>(initialAccount);
  const [work, setWork] = useState<Work>(freshWork);
  const workNow = useRef(work);
  workNow.current = work;
  const [data, setData] = useState<Loaded | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [readingName, setReadingName] = useState<string | null>(null);
  const [finishing, setFinishing] = useState(false);
  const request = useRef(0);

  const accountList: AccountRow[] = accounts.status === 'ok' ? accounts.data : [];
  const account = accountList.find((a) => a.id === accountId) ?? null;
  const choices = accountList.filter((a) => (a.subtype === 'bank' || a.subtype === 'credit_card') && (a.is_active || a.id === accountId));

  // Opening an account: its draft and lines together; only the newest of
  // overlapping requests applies. A statement carried here fills in after.
  // The fields stay editable meanwhile, and what is entered then is kept.
  const openAccount = useCallback(async (id: number, carry: Carry | null = null) => {
    const mine = ++request.current;
    const before = workNow.current;
    setData(null);
    setLoadError(null);
    try {
      const [draft, loaded] = await Promise.all([
        loadReconcileDraft(id).then(draftOf, () => null),
        loadAccountData(id),
      ]);
      if (mine !== request.current) return;
      let next = workFromDraft(draft, loaded.lines);
      if (carry) next = { ...fillFromReading(next, carry.reading, carry.autofill), statementPath: carry.path, reading: carry.reading };
      setWork((now) => keepEditsMadeWhileLoading(before, now, next));
      setData(loaded);
    } catch (e) {
      if (mine === request.current) setLoadError(errorText(e));
    }
  }, []);

  // After finishing, undoing or attaching: the same account's lines again,
  // keeping what the user has entered.
  const reload = useCallback(async (id: number) => {
    const mine = ++request.current;
    try {
      const loaded = await loadAccountData(id);
      if (mine !== request.current) return;
      const present = new Set(loaded.lines.map((line) => line.splitId));
      setWork((w) => ({ ...w, checked: new Set([...w.checked].filter((s) => present.has(s))) }));
      setData(loaded);
    } catch (e) {
      if (mine === request.current) setLoadError(errorText(e));
    }
  }, []);

  // A statement that names another account goes with the user to it.
  const carried = useRef<Carry | null>(null);
  useEffect(() => {
    const carry = carried.current;
    carried.current = null;
    if (accountId !== null) void openAccount(accountId, carry);
  }, [accountId, openAccount]);
  useEffect(() => {
    if (initialAccount !== null) setAccountId(initialAccount);
  }, [initialAccount]);

  const latest = useRef({ accountId, accountList, onAccountChange });
  latest.current = { accountId, accountList, onAccountChange };
  const switchAccount = useCallback((id: number, carry: Carry | null = null) => {
    setError(null);
    if (id === latest.current.accountId) return;
    carried.current = carry;
    setAccountId(id);
    latest.current.onAccountChange(id);
  }, []);

  const loaded = data !== null && data.accountId === accountId ? data : null;
  const { shown, later } = useMemo(() => splitByDate(loaded?.lines ?? [], work.statementDate), [loaded, work.statementDate]);
  const active = work.dateTouched || work.reading !== null || work.endingText.trim() !== '';

  // Automatic ticks follow the statement date and the bank's dates.
  useEffect(() => {
    if (!loaded) return;
    const next = autoTicks(work, shown, work.statementDate, active);
    if (next) setWork((w) => ({ ...w, ...next }));
  }, [loaded, shown, work, active]);

  // The draft follows every change once the lines are in.
  useEffect(() => {
    if (!loaded) return;
    const draft: ReconcileDraft = {
      ...work,
      checked: loaded.lines
        .filter((line) => work.checked.has(line.splitId))
        .map((line) => ({ splitId: line.splitId, transactionId: line.transactionId, amount: line.amount })),
    };
    saveReconcileDraft(loaded.accountId, isEmptyDraft(draft) ? null : draft).catch(() => undefined);
  }, [loaded, work]);

  // Reading a statement: its figures fill what the user left empty (or all
  // of them when autofilling), and its digits may name the account.
  const readStatement = useCallback(async (path: string, autofill: boolean) => {
    const name = fileNameOfPath(path);
    setError(null);
    setWork((w) => ({ ...w, statementPath: path, reading: null }));
    setReadingName(name);
    let reading: StatementReading;
    try {
      reading = readStatementText(await readDocument(path));
    } catch (e) {
      setReadingName(null);
      setError(`Couldn't read ${name}: ${errorText(e)}`);
      return;
    }
    setReadingName(null);
    const { accountId: shownId, accountList: all } = latest.current;
    const named = accountOfDigits(all, reading.accountLast4);
    if (named && named.id !== shownId && (shownId === null || autofill)) {
      switchAccount(named.id, { path, reading, autofill });
      return;
    }
    setWork((w) => ({ ...fillFromReading(w, reading, autofill), statementPath: path, reading }));
  }, [switchAccount]);

  const onDrop = useCallback(
    (paths: string[]) => {
      const path = paths.find((p) => isReadableDocument(fileNameOfPath(p)));
      if (path === undefined) setError('Drop a PDF or photo of the statement.');
      else void readStatement(path, false);
    },
    [readStatement],
  );
  useFileDrop(DROP_STATEMENT, onDrop);

  const attach = async () => {
    setError(null);
    try {
      const path = await pickStatementFile();
      if (path) await readStatement(path, false);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const sign = account ? classSign(account.type) : 1;
  const ending = endingOf(work.endingText);
  const checkedShown = shown.filter((line) => work.checked.has(line.splitId));
  const sums = reconcileSums(account?.type ?? 'asset', loaded?.last?.statement_balance ?? 0, checkedShown.map((l) => l.amount), ending ?? 0);
  const canFinish = account !== null && loaded !== null && ending !== null && sums.difference === 0 && !finishing;

  const finish = async () => {
    if (!account || !canFinish) return;
    setFinishing(true);
    setError(null);
    try {
      const id = await finishReconciliation(account.id, work.statementDate, ending * sign || 0, checkedShown.map((l) => l.splitId));
      let kept: { ok: true } | { ok: false; error: string } | null = null;
      if (work.statementPath) {
        try {
          await attachStatement(id, work.statementPath);
          kept = { ok: true };
        } catch (e) {
          kept = { ok: false, error: errorText(e) };
        }
      }
      showToast(finishedMessage(account.name, work.statementDate, kept));
      setWork((w) => ({ ...w, checked: new Set(), auto: [], manual: [], endingText: '', statementPath: null, reading: null, dateTouched: false }));
      await reload(account.id);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setFinishing(false);
    }
  };

  const toggle = (ids: number[], on: boolean) =>
    setWork((w) => {
      const checked = new Set(w.checked);
      for (const id of ids) {
        if (on) checked.add(id);
        else checked.delete(id);
      }
      return { ...w, checked, manual: [...new Set([...w.manual, ...ids])] };
    });

  const banner =
    work.reading && account
      ? readingBanner(work.reading, {
          account,
          statementDate: work.statementDate,
          ending,
          beginning: sums.beginning,
          hasPast: loaded?.last != null,
        })
      : work.reading
        ? readingBanner(work.reading, { account: null, statementDate: work.statementDate, ending, beginning: 0, hasPast: false })
        : null;

  const title = account ? `Reconcile: ${account.name}` : 'Reconcile';
  return (
    <div className="reconcile-page">
      <div className="page-header">
        <button type="button" className="link back-link" onClick={onBack}>
          ← Banking
        </button>
      </div>
      <div className="page-header">
        <h1 className="page-title">{title}</h1>
      </div>
      <PageStatus state={accounts} />
      <div className="report-controls reconcile-controls">
        <label className="field">
          <span>Account</span>
          <select aria-label="Account" value={accountId ?? ''} onChange={(e) => e.target.value && switchAccount(Number(e.target.value))}>
            {accountId === null && <option value="">Choose an account…</option>}
            {choices.map((a) => (
              <option key={a.id} value={a.id}>
                {a.name}
              </option>
            ))}
          </select>
        </label>
        <label className="field narrow">
          <span>Statement ending date</span>
          <DateField
            value={work.statementDate}
            onChange={(e) => e.target.value && setWork((w) => ({ ...w, statementDate: e.target.value, dateTouched: true }))}
          />
        </label>
        <label className="field narrow">
          <span>Statement ending balance</span>
          <input
            inputMode="decimal"
            value={work.endingText}
            placeholder={account && isLiabilitySide(account) ? 'Amount owed' : '0.00'}
            onChange={(e) => setWork((w) => ({ ...w, endingText: e.target.value }))}
            onBlur={() => ending !== null && setWork((w) => ({ ...w, endingText: formatMoney(ending, false) }))}
          />
        </label>
      </div>
      <StatementBox
        path={work.statementPath}
        onAttach={() => void attach()}
        onAutofill={() => work.statementPath && void readStatement(work.statementPath, true)}
        onRemove={() => setWork((w) => ({ ...w, statementPath: null, reading: null }))}
      />
      {readingName !== null && (
        <p className="reconcile-reading" role="status">
          {`Reading ${readingName}…`}
        </p>
      )}
      {readingName === null && banner && (
        <p className={banner.warning ? 'reconcile-reading warning' : 'reconcile-reading'} role="status">
          {banner.text}
        </p>
      )}
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      {accountId === null ? (
        <p className="placeholder-line">Choose the bank or card account to reconcile.</p>
      ) : loadError ? (
        <PageStatus state={{ status: 'error', error: loadError }} />
      ) : !loaded || !account ? (
        <PageStatus state={{ status: 'loading' }} />
      ) : (
        <>
          <ReconcileLines
            account={account}
            last={loaded.last}
            shown={shown}
            later={later}
            statementDate={work.statementDate}
            sums={sums}
            ending={ending}
            checked={work.checked}
            autoChecked={autoTicked(work, shown)}
            onToggle={toggle}
            onUncheckAuto={(ids) => toggle(ids, false)}
            onOpenTransaction={onOpenTransaction}
          />
          <div className="reconcile-finish">
            <button type="button" className="primary" data-writes disabled={!canFinish} onClick={() => void finish()}>
              {finishing ? 'Finishing…' : 'Finish reconciliation'}
            </button>
          </div>
          <PastReconciliations
            accountId={account.id}
            sign={sign}
            past={loaded.past}
            onChanged={() => reload(account.id)}
            onError={setError}
          />
        </>
      )}
    </div>
  );
}

interface StatementBoxProps {
  path: string | null;
  onAttach: () => void;
  onAutofill: () => void;
  onRemove: () => void;
}

function StatementBox({ path, onAttach, onAutofill, onRemove }: StatementBoxProps) {
  if (path === null) {
    return (
      <div className="reconcile-statement">
        <button type="button" className="secondary" onClick={onAttach}>
          <PaperclipIcon />
          Attach statement…
        </button>
        <span className="muted">...or drag and drop here</span>
      </div>
    );
  }
  return (
    <div className="reconcile-statement">
      <span className="statement-name">
        <PaperclipIcon />
        {fileNameOfPath(path)}
      </span>
      <button type="button" className="secondary" title="Fill in the account, ending date, and balance from the statement" onClick={onAutofill}>
        Autofill
      </button>
      <button type="button" className="link-button" aria-label="Remove the statement" title="Remove the statement" onClick={onRemove}>
        ×
      </button>
    </div>
  );
}
