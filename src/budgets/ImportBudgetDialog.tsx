// Importing a budget from another application's spreadsheet: CSV and text
// files are read here, workbooks are turned into CSV by the back end (whose
// failure text is shown as it comes).
import { useState } from 'react';
import { isWorkbook, SHEET_EXTENSIONS, spreadsheetToCsv } from '../attachments';
import { readCsv } from '../banking';
import { formatMoney, parseMoney, readTextFile } from '../format';
import { ImportGuide, ImportGuideToggle } from '../imports';
import { loadAccounts, type AccountRow } from '../ledger';
import { errorText, FILE_TOO_LARGE_TEXT, MAX_FILE_BYTES } from '../shell';
import { Dialog } from '../ui';
import { saveBudget } from './budgetData';
import { budgetMonths, fiscalYearLabel, matchBudgetAccount, parseBudgetSheet, type BudgetLine, type SheetRow } from './budgetModel';

export interface ImportBudgetDialogProps {
  open: boolean;
  onClose: () => void;
  onImported: (id: number, name: string) => void;
}

// A text file's rows, comma-, semicolon- or tab-separated (as spreadsheets
// save text): the CSV reader finds which.
export const sheetRows = (text: string): string[][] => readCsv(text);

async function readSheet(file: File): Promise<string[][]> {
  if (file.size > MAX_FILE_BYTES) throw FILE_TOO_LARGE_TEXT;
  if (isWorkbook(file.name)) return readCsv(await spreadsheetToCsv(file));
  return sheetRows(await readTextFile(file));
}

// The matched rows' non-zero amounts summed per account and month.
export function importLines(start: string, rows: readonly SheetRow[], accountOf: readonly (number | null)[]): BudgetLine[] {
  const months = budgetMonths(start);
  const sums = new Map<string, BudgetLine>();
  rows.forEach((row, i) => {
    const accountId = accountOf[i];
    if (accountId === null) return;
    row.amounts.forEach((amount, m) => {
      if (amount === 0) return;
      const key = `${accountId}|${months[m]}`;
      const line = sums.get(key) ?? { accountId, month: months[m], amount: 0 };
      line.amount += amount;
      sums.set(key, line);
    });
  });
  return [...sums.values()].filter((l) => l.amount !== 0);
}

export function ImportBudgetDialog({ open, onClose, onImported }: ImportBudgetDialogProps) {
  const [choices, setChoices] = useState<AccountRow[]>([]);
  const [sheet, setSheet] = useState<{ start: string; rows: SheetRow[] } | null>(null);
  const [accountOf, setAccountOf] = useState<(number | null)[]>([]);
  const [name, setName] = useState('');
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [guideOpen, setGuideOpen] = useState(false);

  const choose = async (file: File | undefined) => {
    if (!file) return;
    setError(null);
    setSheet(null);
    try {
      const [rows, accounts] = await Promise.all([readSheet(file), loadAccounts()]);
      const parsed = parseBudgetSheet(rows, parseMoney);
      const choices = accounts.filter((a) => a.type === 'income' || a.type === 'expense');
      setChoices(choices);
      setSheet(parsed);
      setAccountOf(parsed.rows.map((row) => matchBudgetAccount(row.account, choices)));
      setName(`${fiscalYearLabel(parsed.start)} Budget`);
    } catch (e) {
      setError(errorText(e));
    }
  };

  const matched = accountOf.filter((id) => id !== null).length;
  const save = async () => {
    if (!sheet) return;
    setBusy(true);
    setError(null);
    try {
      const trimmed = name.trim();
      const id = await saveBudget(null, { name: trimmed, startMonth: sheet.start, lines: importLines(sheet.start, sheet.rows, accountOf) });
      setSheet(null);
      onImported(id, trimmed);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open={open} onClose={onClose} className="import-budget-dialog">
      <h2>Import a budget</h2>
      <label className="field">
        <span>Budget from your old app</span>
        {/* Choosing a file changes nothing by itself, so the dialog doesn't count it as typing. */}
        <input
          type="file"
          accept={SHEET_EXTENSIONS.map((extension) => `.${extension}`).join(',')}
          aria-label="Budget from your old app"
          onInput={(e) => e.stopPropagation()}
          onChange={(e) => {
            e.stopPropagation();
            void choose(e.target.files?.[0]);
          }}
        />
      </label>
      <ImportGuideToggle open={guideOpen} onToggle={() => setGuideOpen(!guideOpen)} />
      {guideOpen && <ImportGuide topic="budget" />}
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      {sheet && (
        <>
          <label className="field">
            <span>Name</span>
            <input type="text" value={name} onChange={(e) => setName(e.target.value)} />
          </label>
          <p>
            Fiscal year: <strong>{fiscalYearLabel(sheet.start)}</strong>
          </p>
          <p className="muted">{`${matched} of ${sheet.rows.length} rows matched to an account`}</p>
          <table className="report-table import-rows">
            <tbody>
              {sheet.rows.map((row, i) => (
                <tr key={i}>
                  <td>{row.account}</td>
                  <td className="amount-cell">{`${formatMoney(row.amounts.reduce((s, a) => s + a, 0))} for the year`}</td>
                  <td>
                    <select
                      aria-label={`Account for ${row.account}`}
                      value={accountOf[i] ?? ''}
                      onChange={(e) => setAccountOf(accountOf.map((id, j) => (j === i ? (e.target.value === '' ? null : Number(e.target.value)) : id)))}
                    >
                      <option value="">Leave out</option>
                      {(['income', 'expense'] as const).map((type) => (
                        <optgroup key={type} label={type === 'income' ? 'Income' : 'Expenses'}>
                          {choices
                            .filter((a) => a.type === type)
                            .map((a) => (
                              <option key={a.id} value={a.id}>
                                {a.name}
                              </option>
                            ))}
                        </optgroup>
                      ))}
                    </select>
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </>
      )}
      <div className="form-actions">
        <button type="button" className="secondary" onClick={onClose}>
          Cancel
        </button>
        <span className="spacer" />
        <button type="button" className="primary" disabled={!sheet || matched === 0 || !name.trim() || busy} onClick={() => void save()}>
          {busy ? 'Importing…' : 'Import budget'}
        </button>
      </div>
    </Dialog>
  );
}
