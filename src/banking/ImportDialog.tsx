// The import dialog: one statement file, how it will be read (with the
// column mapping of a CSV), lines before the books' start left out unless
// the user includes them, the import, and then the balance check against
// the opening balance and the bank.
import { useMemo, useState } from 'react';
import { FilePicker, SHEET_EXTENSIONS } from '../attachments';
import { formatDate, formatMoney, today } from '../format';
import { findOpeningEntry, isBankOrCard, rewriteOpeningEntry, type AccountRow } from '../ledger';
import { errorText } from '../shell';
import { AccountPicker, Dialog } from '../ui';
import { balanceComparison, fileLines, importFile, previewOf, readChosenFile, type ChosenFile, type ImportOutcome } from './importFile';
import { booksBalanceWithWaiting } from './balanceCheck';
import { columnNames, withOneAmountColumn, withSeparateColumns, type CsvMapping } from './csvLines';

export const BANK_FILE_EXTENSIONS = [...SHEET_EXTENSIONS, 'ofx', 'qfx', 'qbo', 'pdf'];
const BANK_FILE_TYPES = 'CSV, Excel, OFX, QFX, QBO, or a PDF statement';

export interface ImportDialogProps {
  accounts: readonly AccountRow[];
  accountId: number | null;
  booksStart: string | null;
  // A file already read (dropped on the Banking page).
  file?: { name: string; text: string } | null;
  onClose: (result?: { message: string; accountId: number }) => void;
}

const isLiability = (account: AccountRow | undefined) => account?.type === 'liability';

export function ImportDialog({ accounts, accountId: startId, booksStart, file: given, onClose }: ImportDialogProps) {
  const [accountId, setAccountId] = useState<number | null>(startId);
  const account = accounts.find((a) => a.id === accountId);
  const [error, setError] = useState<string | null>(null);
  const [signTouched, setSignTouched] = useState(false);
  const [includeEarly, setIncludeEarly] = useState(false);
  const [busy, setBusy] = useState(false);
  const [outcome, setOutcome] = useState<ImportOutcome | null>(null);
  const [file, setFile] = useState<ChosenFile | null>(() => {
    if (!given) return null;
    try {
      return readChosenFile(given.name, given.text, today(), isLiability(account));
    } catch (e) {
      setTimeout(() => setError(errorText(e)));
      return null;
    }
  });

  const read = (name: string, text: string) => {
    setError(null);
    setIncludeEarly(false);
    setSignTouched(false);
    try {
      setFile(readChosenFile(name, text, today(), isLiability(account)));
    } catch (e) {
      setFile(null);
      setError(errorText(e));
    }
  };

  const chooseAccount = (id: number) => {
    setAccountId(id);
    // A file from a bookkeeping application (it has a type column) shows a
    // card's spending as positive; the box follows the account until touched.
    if (file?.kind === 'csv' && file.mapping.type !== undefined && !signTouched)
      setFile({ ...file, mapping: { ...file.mapping, flipSign: isLiability(accounts.find((a) => a.id === id)) } });
  };
  const setMapping = (mapping: CsvMapping) => file?.kind === 'csv' && setFile({ ...file, mapping });

  const parsed = useMemo(() => (file ? fileLines(file) : null), [file]);
  const preview = useMemo(() => (parsed && file ? previewOf(parsed, booksStart, includeEarly, file.kind) : null), [parsed, booksStart, includeEarly, file]);

  const run = async () => {
    if (!preview || !file) return;
    setBusy(true);
    setError(null);
    try {
      const result = await importFile(accountId, preview, file.name, { liability: isLiability(account), findOpeningEntry });
      if (!result.issue && !result.comparison) onClose({ message: result.message, accountId: result.accountId });
      else setOutcome(result);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  if (outcome) return <BalanceCheckView outcome={outcome} preview={preview} liability={isLiability(account)} onClose={onClose} />;

  return (
    <Dialog open onClose={() => onClose()} className="dialog import-bank-file">
      <h2 className="dialog-title">Import a bank file</h2>
      <div className="dialog-body">
        <label className="field">
          <span>Account</span>
          <AccountPicker
            accounts={accounts}
            value={accountId}
            onChange={chooseAccount}
            filter={isBankOrCard}
            allowCreate="bank"
            placeholder="Choose the account"
            ariaLabel="Account"
            autoFocus
          />
        </label>
        <div className="field">
          <span>File</span>
          <FilePicker accept={BANK_FILE_EXTENSIONS} types={BANK_FILE_TYPES} chosen={file?.name ?? null} onFile={read} onError={setError} />
        </div>
        {file?.kind === 'csv' && file.problem === null && (
          <MappingPanel name={file.name} rows={file.rows} mapping={file.mapping} followsAccount={!signTouched && isLiability(account)} onChange={setMapping} onSignTouched={() => setSignTouched(true)} />
        )}
        {preview && (
          <div className="import-preview">
            <p className="preview-heading">{preview.heading}</p>
            {preview.early > 0 && booksStart && (
              <>
                <label className="check">
                  <input type="checkbox" checked={includeEarly} onChange={(e) => setIncludeEarly(e.target.checked)} />
                  {` Include the ${preview.early} from before ${formatDate(booksStart)} anyway`}
                </label>
                <p className="hint">
                  Leave them out when they're already in your opening balances (this account came over with its balance). Include them when they aren't, such as a card your old app recorded only as bills.
                </p>
              </>
            )}
            {preview.shown.length > 0 && (
              <table className="data-table preview-table">
                <tbody>
                  {preview.shown.map((line) => (
                    <tr key={line.externalId}>
                      <td>{formatDate(line.date)}</td>
                      <td>{line.description}</td>
                      <td className={`num${line.amount > 0 ? ' money-in' : ''}`}>{formatMoney(line.amount)}</td>
                    </tr>
                  ))}
                </tbody>
              </table>
            )}
            {preview.problems.map((problem) => (
              <p key={problem} className="muted preview-problem">{problem}</p>
            ))}
            <p className="hint">{preview.note}</p>
          </div>
        )}
        {error && <p className="form-error" role="alert">{error}</p>}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" data-dismiss onClick={() => onClose()}>Cancel</button>
        <button type="button" className="primary" disabled={busy || !preview || preview.lines.length === 0} onClick={() => void run()}>
          {busy ? 'Importing…' : `Import ${preview?.lines.length ?? ''}`.trim()}
        </button>
      </div>
    </Dialog>
  );
}

// "How to read {file}": which column is which.
function MappingPanel({ name, rows, mapping, followsAccount, onChange, onSignTouched }: {
  name: string;
  rows: string[][];
  mapping: CsvMapping;
  followsAccount: boolean;
  onChange: (mapping: CsvMapping) => void;
  onSignTouched: () => void;
}) {
  const columns = columnNames(rows, mapping);
  const oneColumn = mapping.amount !== undefined || (mapping.debit === undefined && mapping.credit === undefined);
  const select = (label: string, key: keyof CsvMapping, optional: boolean, title?: string) => (
    <label className="field narrow" title={title}>
      <span>{label}</span>
      <select
        value={mapping[key] === undefined ? '' : String(mapping[key])}
        onChange={(e) => {
          const next = { ...mapping };
          if (e.target.value === '') delete next[key];
          else (next as Record<string, unknown>)[key] = Number(e.target.value);
          onChange(next);
        }}
      >
        {optional && <option value="">(none)</option>}
        {columns.map((column, i) => (
          <option key={i} value={i}>{column}</option>
        ))}
      </select>
    </label>
  );
  return (
    <fieldset className="csv-mapping">
      <legend>{`How to read ${name}`}</legend>
      <label className="check">
        <input type="checkbox" checked={mapping.hasHeader} onChange={(e) => onChange({ ...mapping, hasHeader: e.target.checked })} /> First row is column names
      </label>
      <div className="mapping-row">
        {select('Date', 'date', false)}
        {select('Description', 'description', false)}
        {select('Payee (optional)', 'payee', true, 'QuickBooks calls it Name')}
        {select('Running balance (optional)', 'balance', true, 'Lets Wendrosil check your balance against the bank\'s')}
        {select('Category (optional)', 'category', true, 'Matched to your accounts. QuickBooks calls it Split')}
      </div>
      <div className="mapping-row">
        <label className="check">
          <input type="radio" checked={oneColumn} onChange={() => onChange(withOneAmountColumn(mapping))} /> One amount column
        </label>
        <label className="check">
          <input type="radio" checked={!oneColumn} onChange={() => onChange(withSeparateColumns(mapping))} /> Separate out / in columns
        </label>
      </div>
      <div className="mapping-row">
        {oneColumn ? (
          <>
            {select('Amount', 'amount', false)}
            <label className="check">
              <input
                type="checkbox"
                checked={Boolean(mapping.flipSign)}
                onChange={(e) => {
                  onSignTouched();
                  onChange({ ...mapping, flipSign: e.target.checked });
                }}
              />{' '}
              Spending shows as positive
              {followsAccount && mapping.type !== undefined && <span className="muted"> (QuickBooks shows what's owed on a card or loan as positive)</span>}
            </label>
          </>
        ) : (
          <>
            {select('Money out', 'debit', false)}
            {select('Money in', 'credit', false)}
          </>
        )}
      </div>
    </fieldset>
  );
}

// After the import: the opening balance issue with its proposed move, or
// the books against the bank's stated balance.
function BalanceCheckView({ outcome, preview, liability, onClose }: {
  outcome: ImportOutcome;
  preview: ReturnType<typeof previewOf> | null;
  liability: boolean;
  onClose: ImportDialogProps['onClose'];
}) {
  const [comparison, setComparison] = useState(outcome.comparison);
  const [moved, setMoved] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const move = outcome.issue?.move ?? null;

  const moveOpening = async () => {
    if (!move) return;
    setBusy(true);
    setError(null);
    try {
      const entry = await findOpeningEntry(outcome.accountId);
      if (!entry) throw new Error('The opening balance entry no longer exists.');
      await rewriteOpeningEntry(entry, outcome.accountId, move.date, move.amount);
      const bank = preview?.result.bankBalance;
      if (bank) setComparison(balanceComparison(await booksBalanceWithWaiting(outcome.accountId, bank.date), bank, liability));
      setMoved(`Moved the opening balance to ${formatDate(move.date)}.`);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const done = () => onClose({ message: moved ? `${outcome.message} ${moved}` : outcome.message, accountId: outcome.accountId });
  return (
    <Dialog open onClose={done} className="dialog balance-check" saved>
      <h2 className="dialog-title">Balance check</h2>
      <div className="dialog-body">
        <p>{outcome.message}</p>
        {outcome.issue && !moved && (
          <>
            <p>{outcome.issue.text}</p>
            {move && (
              <button type="button" className="secondary" disabled={busy} onClick={() => void moveOpening()}>
                {`Move opening balance to ${formatDate(move.date)} (${formatMoney(Math.abs(move.amount))})`}
              </button>
            )}
          </>
        )}
        {moved && <p>{moved}</p>}
        {comparison && <p className="balance-comparison">{comparison}</p>}
        {error && <p className="form-error" role="alert">{error}</p>}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="primary" onClick={done}>Done</button>
      </div>
    </Dialog>
  );
}
