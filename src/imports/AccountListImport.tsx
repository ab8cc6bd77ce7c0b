// Bringing another application's chart of accounts over, or adding the
// categories an imported bank file names that the books lack: a list of the
// new accounts with a kind each, then one add.
import { useEffect, useMemo, useState } from 'react';
import { FilePicker, SHEET_EXTENSIONS } from '../attachments';
import { readCsv } from '../banking';
import { ACCOUNT_KINDS, loadAccounts, type AccountRow } from '../ledger';
import { errorText } from '../shell';
import { Dialog } from '../ui';
import {
  accountKind,
  addedAccountsText,
  addPlannedAccounts,
  failedAccountsText,
  parseAccountList,
  planAccountAdds,
  type ParsedAccount,
} from './accountList';
import { ExportGuide, ExportGuideToggle } from './ExportGuide';
import './imports.css';

export interface AccountListImportProps {
  planned?: readonly ParsedAccount[];
  intro?: string;
  // Opened by the moving-in wizard, whose next step sets the balances.
  movingIn?: boolean;
  onClose: (result: string | null) => void;
}

// Where the new bank and card accounts get their balances.
const BALANCES_IN_BANKING = "Bank and card accounts come in with no balance; set each one's opening balance in Banking.";
const BALANCES_NEXT_STEP = "Bank and card accounts come in with no balance; the next step sets every account's opening balance from your Trial Balance.";

interface Row extends ParsedAccount {
  include: boolean;
}

// A chart of thousands of accounts lists its first rows to check and
// correct; the rest come in as their exported types say.
const ROWS_SHOWN = 300;

const MISSING_COLUMNS = "Couldn't find Account and Type columns. Export the Account List report (see ? above).";

const KIND_GROUPS = [...new Set(ACCOUNT_KINDS.map((k) => k.group))].map((group) => ({
  group,
  kinds: ACCOUNT_KINDS.filter((k) => k.group === group),
}));

function plannedRows(planned: readonly ParsedAccount[]): Row[] {
  return planned.map((row) => ({ ...row, include: row.kindId !== null && row.kindId !== 'receivable' && row.kindId !== 'payable' }));
}

export function AccountListImport({ planned, intro, movingIn = false, onClose }: AccountListImportProps) {
  const [accounts, setAccounts] = useState<AccountRow[] | null>(null);
  const [rows, setRows] = useState<Row[]>(() => (planned ? plannedRows(planned) : []));
  const [fileName, setFileName] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [adding, setAdding] = useState(false);
  const [guideOpen, setGuideOpen] = useState(false);

  useEffect(() => {
    loadAccounts().then(setAccounts, (e) => setError(errorText(e)));
  }, []);

  const read = (name: string, text: string) => {
    if (!accounts) return;
    const parsed = parseAccountList(readCsv(text), accounts);
    if (parsed.missingColumns) return setError(MISSING_COLUMNS);
    setError(null);
    setRows(parsed.accounts.map((row) => ({ ...row, include: !row.existing && row.kindId !== null })));
    setFileName(name);
  };

  const listed = useMemo(() => rows.filter((row) => !row.existing), [rows]);
  const existingCount = rows.length - listed.length;
  const chosen = listed.filter((row) => row.include && row.kindId !== null);
  const update = (name: string, change: Partial<Row>) =>
    setRows((current) => current.map((row) => (row.name === name ? { ...row, ...change } : row)));

  const add = async () => {
    if (!accounts || chosen.length === 0) return;
    setAdding(true);
    setError(null);
    try {
      const { added, failed } = await addPlannedAccounts(planAccountAdds(chosen, accounts));
      if (failed.length === 0) return onClose(addedAccountsText(added));
      const failedNames = new Set(failed);
      setRows((current) => current.map((row) => ({ ...row, include: failedNames.has(row.name) })));
      setAccounts(await loadAccounts());
      setError(failedAccountsText(added, failed));
    } catch (e) {
      setError(errorText(e));
    }
    setAdding(false);
  };

  const showsDetailHint = chosen.some((row) => accountKind(row.kindId)?.detail);
  return (
    <Dialog open onClose={() => onClose(null)} className="dialog account-list-import">
      <h2 className="dialog-title">{planned ? 'Add missing categories' : 'Import your chart of accounts'}</h2>
      <div className="dialog-body">
        {planned ? (
          intro && <p>{intro}</p>
        ) : (
          <div className="field import-file-field">
            <div className="import-field-label">
              <span>Account list from your old app</span>
              <ExportGuideToggle open={guideOpen} onToggle={() => setGuideOpen(!guideOpen)} />
            </div>
            {guideOpen && <ExportGuide topic="accounts" />}
            <FilePicker accept={SHEET_EXTENSIONS} types="CSV or Excel" chosen={fileName} onFile={read} onError={setError} />
            {!fileName && (
              <p className="muted">
                Not moving from another app? You don't need this. Wendrosil starts with the common accounts, and you can add more anytime.
              </p>
            )}
          </div>
        )}
        {(fileName || planned) && (
          <div className="import-preview">
            <p className="import-summary">
              {listed.length === 0
                ? 'Every account in the file is already in your books.'
                : `${chosen.length} of ${listed.length} to add${existingCount > 0 ? ` · ${existingCount} already in your books` : ''}`}
            </p>
            {listed.length > 0 && (
              <ul className="import-account-rows">
                {listed.slice(0, ROWS_SHOWN).map((row) => (
                  <AccountRowLine key={row.name} row={row} onChange={(change) => update(row.name, change)} />
                ))}
              </ul>
            )}
            {listed.length > ROWS_SHOWN && <p className="muted">{`…and ${listed.length - ROWS_SHOWN} more, added with the kinds their types give.`}</p>}
            {showsDetailHint && (
              <p className="muted">
                {planned ? 'Lines moving money to or from a bank, card, or loan account are recorded as transfers. ' : ''}
                {movingIn ? BALANCES_NEXT_STEP : BALANCES_IN_BANKING}
              </p>
            )}
          </div>
        )}
        {error && <p className="form-error" role="alert">{error}</p>}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" disabled={adding} onClick={() => onClose(null)}>Cancel</button>
        <button type="button" className="primary" disabled={adding || chosen.length === 0 || !accounts} onClick={() => void add()}>
          {adding ? 'Adding…' : chosen.length === 0 ? 'Add accounts' : `Add ${chosen.length} account${chosen.length === 1 ? '' : 's'}`}
        </button>
      </div>
    </Dialog>
  );
}

function AccountRowLine({ row, onChange }: { row: Row; onChange: (change: Partial<Row>) => void }) {
  return (
    <li className="import-account-row">
      <input
        type="checkbox"
        aria-label={`Add ${row.name}`}
        checked={row.include && row.kindId !== null}
        disabled={row.kindId === null}
        onChange={(e) => onChange({ include: e.target.checked })}
      />
      <span className="import-account-name">
        {row.name}
        {row.last4 && <span className="muted">{` ••${row.last4}`}</span>}
        {row.fileType && <small className="muted">{row.fileType}</small>}
      </span>
      <select aria-label={`Kind for ${row.name}`} value={row.kindId ?? ''} onChange={(e) => onChange({ kindId: e.target.value, include: true })}>
        {row.kindId === null && <option value="">Choose a kind…</option>}
        {KIND_GROUPS.map(({ group, kinds }) => (
          <optgroup key={group} label={group}>
            {kinds.map((kind) => (
              <option key={kind.id} value={kind.id}>{kind.label}</option>
            ))}
          </optgroup>
        ))}
      </select>
    </li>
  );
}
