// "Opening balances from a Trial Balance": every account's balance on the
// day before the books start, set at once against Opening Balance Equity.
import { useMemo, useState } from 'react';
import { saveTogether } from '../db';
import { announceSettingsChanged, loadSettings, settingWrite } from '../companyData';
import { addDays, formatDate, formatMoney } from '../format';
import { ACCOUNT_KINDS, loadAccounts, OPENING_BALANCE_EQUITY } from '../ledger';
import { errorText } from '../shell';
import { DateField, Dialog, useQuery } from '../ui';
import { ImportFooter, Muted, ReportFileField, useRowsWhenReady } from './ImportParts';
import { plural } from './reportRows';
import { openingEntries, parseTrialBalance, planTrialBalance, setOpeningBalances, type PlannedBalance, type TrialBalance } from './openingBalances';

export interface TrialBalanceImportProps {
  defaultAsOf: string;
  source?: string | null;
  onClose: (result: string | null) => void;
}

const MISSING = "Couldn't find Debit and Credit columns. Export a Trial Balance report (see ? above).";
const ALL_ZERO = 'Every account in that file has a zero balance.';
const KIND_GROUPS = [...new Set(ACCOUNT_KINDS.map((k) => k.group))];

const loadBooks = async () => {
  const [accounts, entries, settings] = await Promise.all([loadAccounts(), openingEntries(), loadSettings()]);
  return { accounts, entries, booksStart: settings.books_start || null };
};

const drCr = (cents: number) => `${formatMoney(Math.abs(cents))} ${cents > 0 ? 'Dr' : 'Cr'}`;
const COMBINED_SHOWN = 5;

// The account a balance goes to: the books' account, or the new one's name.
const targetName = (balance: PlannedBalance, names: ReadonlyMap<number, string>) =>
  (balance.accountId !== null ? names.get(balance.accountId) : balance.newName) ?? balance.name;

const quoted = (names: readonly string[]) => names.map((n) => `“${n}”`);
const listed = (items: readonly string[]) => (items.length <= 2 ? items.join(' and ') : `${items.slice(0, -1).join(', ')} and ${items[items.length - 1]}`);

// Lines of the file that go to one account: never summed unsaid.
function CombinedLines({ balances, more, names }: { balances: PlannedBalance[]; more: number; names: ReadonlyMap<number, string> }) {
  return (
    <div className="warning-text" role="note">
      {balances.map((b) => (
        <p key={b.name}>{`${listed(quoted([b.name, ...(b.combined ?? [])]))} ${b.combined?.length === 1 ? 'both' : 'all'} go to ${targetName(b, names)}; their balances are added together.`}</p>
      ))}
      {more > 0 && <p>{`…and ${plural(more, 'more account')} with lines added together.`}</p>}
    </div>
  );
}

export function TrialBalanceImport({ defaultAsOf, source = null, onClose }: TrialBalanceImportProps) {
  const books = useQuery(loadBooks, []);
  const [file, setFile] = useState<{ name: string; report: TrialBalance } | null>(null);
  const [plan, setPlan] = useState<PlannedBalance[]>([]);
  const [asOf, setAsOf] = useState(defaultAsOf);
  const [fileError, setFileError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [showAll, setShowAll] = useState(false);
  const data = books.status === 'ok' ? books.data : null;

  const readRows = (name: string, rows: string[][]) => {
    if (!data) return;
    setError(null);
    const report = parseTrialBalance(rows);
    if (report.missingColumns || report.lines.length === 0) {
      setFile(null);
      setFileError(report.missingColumns ? MISSING : ALL_ZERO);
      return;
    }
    setFileError(null);
    setFile({ name, report });
    // A line of no balance only matters for an account whose opening balance
    // it clears.
    const plan = planTrialBalance(report.lines, data.accounts, report.zeroNames);
    setPlan(plan.filter((p) => p.amount !== 0 || (p.accountId !== null && data.entries.has(p.accountId))));
    setAsOf(report.asOf ?? defaultAsOf);
  };
  const onRows = useRowsWhenReady(data !== null, readRows);

  const names = useMemo(() => new Map((data?.accounts ?? []).map((a) => [a.id, a.name])), [data]);
  const matched = plan.filter((p) => (p.accountId !== null && p.amount !== 0) || p.equity);
  const toAdd = plan.filter((p) => p.accountId === null && !p.equity);
  const replacing = plan.filter((p) => p.accountId !== null && data?.entries.has(p.accountId)).length;
  const combined = plan.filter((p) => p.combined);
  const balanced = file !== null && file.report.debits === file.report.credits;
  const shown = showAll ? plan : toAdd;

  const setKind = (balance: PlannedBalance, kindId: string) => setPlan((all) => all.map((p) => (p === balance ? { ...p, kindId } : p)));

  const run = async () => {
    if (!data || !file) return;
    setBusy(true);
    setError(null);
    try {
      const result = await setOpeningBalances(plan, asOf, data.accounts, data.booksStart);
      // The start date marks the step done only once the balances are in; a
      // split of the year into months was replaced, so its step is open again.
      await saveTogether([
        settingWrite('books_start', addDays(asOf, 1)),
        settingWrite('opening_from_trial_balance', asOf),
        ...(result.yearSoFarReplaced ? [settingWrite('history_from', null)] : []),
      ]);
      announceSettingsChanged();
      onClose(result.text);
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  return (
    <Dialog open onClose={() => onClose(null)} className="dialog move-in-import">
      <h2 className="dialog-title">Opening balances from a Trial Balance</h2>
      <ReportFileField label="Trial Balance" topic="trial" source={source} chosen={file?.name ?? null} onRows={onRows} onError={setFileError} />
      {fileError && (
        <p className="form-error" role="alert">
          {fileError}
        </p>
      )}
      {!file && !fileError && (
        <Muted>The file holds every account's balance on the day before your books start, and sets all your opening balances at once.</Muted>
      )}
      {file && (
        <div className="import-preview">
          <div className="as-of-row">
            <label className="field inline-field">
              <span>Balances as of</span>
              <DateField value={asOf} onChange={(e) => setAsOf(e.target.value)} />
            </label>
            {asOf && <span className="muted">{`Your books start ${formatDate(addDays(asOf, 1))}`}</span>}
          </div>
          <p role="status">
            {`${matched.length} matched to your accounts`}
            {toAdd.length > 0 && ` · ${toAdd.length} to add`}
            {file.report.zero > 0 && ` · ${file.report.zero} with no balance left out`}
          </p>
          {combined.length > 0 && <CombinedLines balances={combined.slice(0, COMBINED_SHOWN)} more={combined.length - COMBINED_SHOWN} names={names} />}
          {!balanced && (
            <p className="form-error" role="alert">
              {`Debits (${formatMoney(file.report.debits)}) and credits (${formatMoney(file.report.credits)}) don't match. Export the Trial Balance again; nothing can be set from an unbalanced one.`}
            </p>
          )}
          {shown.length > 0 && (
            <table className="data-table compact balances-table">
              <tbody>
                {shown.map((balance) => (
                  <tr key={balance.name}>
                    <td>
                      {balance.name}
                      {targetName(balance, names) !== balance.name && <span className="muted">{` → ${targetName(balance, names)}`}</span>}
                    </td>
                    <td>
                      {balance.accountId === null && !balance.equity ? (
                        <select aria-label={`Kind for ${balance.name}`} value={balance.kindId} onChange={(e) => setKind(balance, e.target.value)}>
                          {KIND_GROUPS.map((group) => (
                            <optgroup key={group} label={group}>
                              {ACCOUNT_KINDS.filter((k) => k.group === group).map((k) => (
                                <option key={k.id} value={k.id}>
                                  {k.label}
                                </option>
                              ))}
                            </optgroup>
                          ))}
                        </select>
                      ) : (
                        <span className="muted">Your account</span>
                      )}
                    </td>
                    <td className="amount">{balance.amount === 0 ? 'No balance' : drCr(balance.amount)}</td>
                  </tr>
                ))}
              </tbody>
            </table>
          )}
          {matched.length > 0 && (
            <button type="button" className="link-button" onClick={() => setShowAll((s) => !s)}>
              {showAll ? 'Show only accounts to add' : `Show all ${plan.length} balances`}
            </button>
          )}
          {replacing > 0 && (
            <p>
              {`${replacing} account${replacing === 1 ? " already has an opening balance; it's" : "s already have opening balances; they're"} replaced by the Trial Balance.`}
            </p>
          )}
        </div>
      )}
      <Muted>{`Each account gets an opening balance entry against ${OPENING_BALANCE_EQUITY}, which comes out to zero.`}</Muted>
      <ImportFooter
        error={error}
        label="Set opening balances"
        busy={busy}
        busyLabel="Setting balances…"
        disabled={!file || !balanced || !asOf || !data}
        onCancel={() => onClose(null)}
        onRun={() => void run()}
      />
    </Dialog>
  );
}
