import { useEffect, useMemo, useState } from 'react';
import { useCompany } from '../companyData';
import { formatMoney, today } from '../format';
import { kindLabel, loadAccounts, type AccountRow } from '../ledger';
import { errorText } from '../shell';
import { Dialog, useQuery, withMember } from '../ui';
import { CheckSheets } from './CheckSheets';
import {
  ALIGNMENT_TITLE,
  alignmentFromInches,
  alignmentTestCheck,
  leaveCheckPrintMode,
  printCheckSheets,
  readAlignment,
  readPrintCompany,
  storeAlignment,
  storePrintCompany,
  type CheckSheet,
} from './checkLayout';
import { checksForPrinting, type CheckNumber, type WaitingCheck } from './checks';
import {
  accountsWithChecks,
  checkCount,
  checksToOffer,
  confirmPrinted,
  NOTHING_FOR_ONE_TEXT,
  NOTHING_QUEUED_TEXT,
  numbersForPrinting,
  printedQuestion,
  printJobTitle,
  proposedFirstNumber,
} from './printChecks';

export interface PrintChecksDialogProps {
  // One transaction to print (again); the whole queue when absent.
  only?: number | null;
  onClose: (message: string | null) => void;
}

interface Printed {
  numbers: CheckNumber[];
  payees: Map<number, string>;
}

function accountOption(account: AccountRow | undefined, id: number): string {
  if (!account) return `Account #${id}`;
  return account.account_last4 ? `${account.name} ••${account.account_last4}` : account.name;
}

// Prints waiting checks (or one check again) on voucher paper and numbers
// them only once the user says they printed right.
export function PrintChecksDialog({ only = null, onClose }: PrintChecksDialogProps) {
  const state = useQuery(() => Promise.all([checksToOffer(only), loadAccounts()]), [only]);
  const { company } = useCompany();
  const rows = state.status === 'ok' ? state.data[0] : [];
  const accounts = state.status === 'ok' ? state.data[1] : [];
  const accountIds = useMemo(() => accountsWithChecks(rows), [rows]);
  const [accountId, setAccountId] = useState<number | null>(null);
  const [selected, setSelected] = useState<Set<number>>(new Set());
  const [first, setFirst] = useState('');
  const [printCompany, setPrintCompany] = useState(readPrintCompany);
  const [alignmentOpen, setAlignmentOpen] = useState(false);
  const [alignment, setAlignment] = useState(readAlignment);
  const [sheets, setSheets] = useState<CheckSheet[]>([]);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [printed, setPrinted] = useState<Printed | null>(null);
  const [failedAt, setFailedAt] = useState<string>('');

  const chooseAccount = async (id: number, offered: WaitingCheck[]) => {
    setAccountId(id);
    const own = offered.filter((r) => r.account_id === id);
    setSelected(new Set(own.map((r) => r.id)));
    setFirst(await proposedFirstNumber(id, only !== null ? (own[0] ?? null) : null));
  };
  useEffect(() => {
    if (accountId === null && accountIds.length > 0) void chooseAccount(accountIds[0], rows);
    // Only when the rows first arrive.
    // eslint-disable-next-line react-hooks/exhaustive-deps
  }, [accountIds]);
  useEffect(() => () => leaveCheckPrintMode(), []);

  const shown = rows.filter((r) => r.account_id === accountId);
  const chosen = shown.filter((r) => selected.has(r.id));
  const chosenTotal = chosen.reduce((sum, r) => sum + r.amount, 0);
  const onCheck = printCompany ? { name: company.name, address: company.address } : null;

  const close = (message: string | null) => {
    leaveCheckPrintMode();
    onClose(message);
  };

  const print = async () => {
    const numbers = numbersForPrinting(first, chosen.map((r) => r.id));
    if (typeof numbers === 'string') {
      setError(numbers);
      return;
    }
    setBusy(true);
    setError(null);
    try {
      const checks = await checksForPrinting(numbers.map((n) => n.id));
      const numbered = numbers.filter((n) => checks.some((c) => c.id === n.id));
      setSheets(checks.map((check) => ({ check, number: numbered.find((n) => n.id === check.id)?.number ?? null })));
      await printCheckSheets(printJobTitle(numbered));
      setPrinted({ numbers: numbered, payees: new Map(checks.map((c) => [c.id, c.payee])) });
      setFailedAt('');
    } catch (e) {
      leaveCheckPrintMode();
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const printTest = async () => {
    storeAlignment(alignment);
    setSheets([{ check: alignmentTestCheck(today()), number: null }]);
    await printCheckSheets('Check alignment test').catch((e) => setError(errorText(e)));
  };

  const answer = async (firstFailed: number | null) => {
    if (!printed) return;
    setBusy(true);
    try {
      close(await confirmPrinted(printed.numbers, firstFailed, only === null));
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  const changeAlignment = (right: number, down: number) => {
    const next = alignmentFromInches(right, down);
    setAlignment(next);
    storeAlignment(next);
  };

  let body;
  if (state.status !== 'ok') body = <p className="muted">{state.status === 'error' ? state.error : 'Loading checks…'}</p>;
  else if (rows.length === 0) body = <p>{only !== null ? NOTHING_FOR_ONE_TEXT : NOTHING_QUEUED_TEXT}</p>;
  else if (printed) {
    const several = printed.numbers.length > 1;
    body = (
      <>
        <p>{printedQuestion(printed.numbers, (id) => printed.payees.get(id) ?? '')}</p>
        {several && (
          <label className="field">
            <span>If not, the first check that didn't print right</span>
            <select value={failedAt} onChange={(e) => setFailedAt(e.target.value)}>
              <option value="">Choose…</option>
              {printed.numbers.map((n, i) => (
                <option key={n.id} value={String(i)}>{`${n.number} · ${printed.payees.get(n.id) ?? ''}`}</option>
              ))}
            </select>
            <small className="muted">Checks before it keep their numbers; it and the rest wait to print again.</small>
          </label>
        )}
      </>
    );
  } else {
    body = (
      <>
        <label className="field">
          <span>Bank account</span>
          <select value={accountId ?? ''} disabled={only !== null} onChange={(e) => void chooseAccount(Number(e.target.value), rows)}>
            {accountIds.map((id) => (
              <option key={id} value={id}>
                {accountOption(accounts.find((a) => a.id === id), id)}
              </option>
            ))}
          </select>
        </label>
        <table className="data-table print-checks-table">
          <thead>
            <tr>
              {only === null && <th aria-label="Print" />}
              <th>Date</th>
              <th>Pay to</th>
              <th>For</th>
              <th className="num">Amount</th>
            </tr>
          </thead>
          <tbody>
            {shown.map((row) => (
              <tr key={row.id}>
                {only === null && (
                  <td>
                    <input
                      type="checkbox"
                      aria-label={`Print the check to ${row.payee}`}
                      checked={selected.has(row.id)}
                      onChange={(e) => setSelected(withMember(selected, row.id, e.target.checked))}
                    />
                  </td>
                )}
                <td>{row.date}</td>
                <td>{row.payee || 'No payee'}</td>
                <td>{kindLabel(row.kind)}</td>
                <td className="num">{formatMoney(row.amount)}</td>
              </tr>
            ))}
          </tbody>
          {only === null && (
            <tfoot>
              <tr>
                <td colSpan={4}>{checkCount(chosen.length)}</td>
                <td className="num">{formatMoney(chosenTotal)}</td>
              </tr>
            </tfoot>
          )}
        </table>
        <label className="field narrow">
          <span>First check number</span>
          <input value={first} placeholder="e.g. 1001" onChange={(e) => setFirst(e.target.value)} />
        </label>
        <label className="check-field">
          <input
            type="checkbox"
            checked={printCompany}
            onChange={(e) => {
              setPrintCompany(e.target.checked);
              storePrintCompany(e.target.checked);
            }}
          />
          <span>Print my company name and address on the check</span>
        </label>
        <p className="muted">For voucher checks with the check on top. Load the paper with the first check up.</p>
        <button type="button" className="link-button" onClick={() => setAlignmentOpen(!alignmentOpen)}>
          Printing too high, low or to the side?
        </button>
        {alignmentOpen && (
          <section className="alignment-panel" aria-label={ALIGNMENT_TITLE}>
            <h3>{ALIGNMENT_TITLE}</h3>
            <p className="muted">
              Print a test on plain paper and hold it against a check. Move the printing right or down (in inches; use a minus to move it left or up).
            </p>
            <div className="field-row">
              <label className="field narrow">
                <span>Right</span>
                <input type="number" step={0.01} value={alignment.right / 100} onChange={(e) => changeAlignment(Number(e.target.value) || 0, alignment.down / 100)} />
              </label>
              <label className="field narrow">
                <span>Down</span>
                <input type="number" step={0.01} value={alignment.down / 100} onChange={(e) => changeAlignment(alignment.right / 100, Number(e.target.value) || 0)} />
              </label>
            </div>
            <button type="button" className="secondary" onClick={() => void printTest()}>
              Print test on plain paper
            </button>
          </section>
        )}
      </>
    );
  }

  const buttons = printed ? (
    printed.numbers.length > 1 ? (
      <>
        <button type="button" className="secondary" disabled={busy || failedAt === ''} onClick={() => void answer(Number(failedAt))}>
          Number only those before it
        </button>
        <button type="button" className="primary" disabled={busy} onClick={() => void answer(null)}>
          Yes, all printed
        </button>
      </>
    ) : (
      <>
        <button type="button" className="secondary" disabled={busy} onClick={() => void answer(0)}>
          No
        </button>
        <button type="button" className="primary" disabled={busy} onClick={() => void answer(null)}>
          Yes
        </button>
      </>
    )
  ) : (
    <>
      <button type="button" className="secondary" disabled={busy} onClick={() => close(null)}>
        {rows.length === 0 ? 'Close' : 'Cancel'}
      </button>
      {rows.length > 0 && (
        <button type="button" className="primary" disabled={busy || chosen.length === 0} onClick={() => void print()}>
          {busy ? 'Preparing…' : `Print ${checkCount(chosen.length)}`}
        </button>
      )}
    </>
  );

  return (
    <Dialog open onClose={() => !busy && close(null)} className="dialog print-checks-dialog" saved>
      <h2 className="dialog-title">Print checks</h2>
      <div className="dialog-body">
        {body}
        {error && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
      </div>
      <div className="dialog-buttons">{buttons}</div>
      {sheets.length > 0 && <CheckSheets sheets={sheets} alignment={alignment} company={onCheck} />}
    </Dialog>
  );
}

// "Print check" on a saved check: this one check, its message passed on.
export function PrintCheckButton({ id, onDone }: { id: number; onDone: (message: string | null) => void }) {
  const [open, setOpen] = useState(false);
  return (
    <>
      <button type="button" className="secondary" onClick={() => setOpen(true)}>
        Print check
      </button>
      {open && (
        <PrintChecksDialog
          only={id}
          onClose={(message) => {
            setOpen(false);
            onDone(message);
          }}
        />
      )}
    </>
  );
}
