// The year so far, month by month: a Profit and Loss by Month replaces the
// trial balance's one opening entry of income and expenses by one entry per
// month, leaving every total and balance as it was.
import { useEffect, useMemo, useState } from 'react';
import { FilePicker, SHEET_EXTENSIONS } from '../attachments';
import { readCsv } from '../banking';
import { loadSettings, saveSetting } from '../companyData';
import { addDays, formatDate, formatMoney } from '../format';
import { loadAccounts, replaceTransactions, type AccountRow } from '../ledger';
import { runImport } from './importRun';
import { plural } from './reportRows';
import { AccountCodes, openingEquityForRun } from './runAdditions';
import { openingEntriesBefore, type OpeningEntriesBefore } from '../reports';
import { errorText } from '../shell';
import { AccountPicker, Dialog } from '../ui';
import { ExportGuide, ExportGuideToggle } from './ExportGuide';
import './imports.css';
import {
  assignPlLine,
  compareWithYearSoFar,
  matchPlLines,
  monthlyOpeningEntries,
  monthShortLabel,
  parsePlByMonth,
  splitResultText,
  type PlannedPlLine,
  type PlMonth,
} from './plHistory';

export interface PlHistoryImportProps {
  onClose: (result: string | null) => void;
}

interface Loaded {
  accounts: AccountRow[];
  booksStart: string | null;
  asOf: string | null;
  splitBefore: boolean;
  opening: OpeningEntriesBefore | null;
}

interface Report {
  fileName: string;
  months: PlMonth[];
  lines: PlannedPlLine[];
}

const INTRO =
  "Your Trial Balance brought the year so far over as one total per account. A Profit and Loss by Month splits it into the months it happened in, so reports, the Monthly snapshot's chart, and month-to-month comparisons cover the time before you moved in. Totals and balances don't change.";

async function loadYearSoFar(): Promise<Loaded> {
  const [accounts, settings] = await Promise.all([loadAccounts(), loadSettings()]);
  const booksStart = settings.books_start || null;
  const opening = booksStart ? await openingEntriesBefore(booksStart) : null;
  return {
    accounts,
    booksStart,
    asOf: booksStart ? addDays(booksStart, -1) : null,
    splitBefore: Boolean(settings.history_from),
    opening,
  };
}

const unsigned = (amount: number) => `${formatMoney(Math.abs(amount))}${amount < 0 ? ' Cr' : ''}`;

export function PlHistoryImport({ onClose }: PlHistoryImportProps) {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [report, setReport] = useState<Report | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [guideOpen, setGuideOpen] = useState(false);

  useEffect(() => {
    loadYearSoFar().then(setLoaded, (e) => setLoadError(errorText(e)));
  }, []);

  const resultAccounts = useMemo(() => loaded?.accounts.filter((a) => a.type === 'income' || a.type === 'expense') ?? [], [loaded]);
  const hasOpening = Boolean(loaded?.opening && loaded.opening.ids.length > 0);

  const read = (fileName: string, text: string) => {
    if (!loaded?.asOf) return;
    const parsed = parsePlByMonth(readCsv(text));
    if (parsed.missingColumns) return setError("Couldn't find a column for each month. Export a Profit and Loss by Month (see ? above).");
    if (parsed.lines.length === 0) return setError('Every account in that file is zero.');
    const late = parsed.months.find((m) => m.end > loaded.asOf!);
    if (late) {
      return setError(
        `The report runs into ${monthShortLabel(late.key)}. Run it through ${formatDate(loaded.asOf)}, the day before your books start.`,
      );
    }
    setError(null);
    setReport({ fileName, months: parsed.months, lines: matchPlLines(parsed.lines, loaded.accounts) });
  };

  const unmatched = report?.lines.flatMap((line, i) => (line.accountId === null ? [{ line, i }] : [])) ?? [];
  const matchedCount = (report?.lines.length ?? 0) - unmatched.length;
  const combined = report?.lines.filter((line) => line.combined && line.accountId !== null) ?? [];
  const accountName = (id: number | null) => loaded?.accounts.find((a) => a.id === id)?.name ?? '';
  const differences =
    report && loaded?.opening && unmatched.length === 0 ? compareWithYearSoFar(report.lines, loaded.accounts, loaded.opening.totals) : [];
  const ready = Boolean(report && hasOpening && unmatched.length === 0 && differences.length === 0);

  const split = async () => {
    if (!report || !loaded?.opening || !loaded.asOf) return;
    setBusy(true);
    setError(null);
    const opening = loaded.opening;
    let count: number;
    try {
      // An equity account this run makes is taken back when the split fails.
      count = await runImport(async (run) => {
        const equityId = await openingEquityForRun(run, loaded.accounts, new AccountCodes(loaded.accounts));
        await run.flush();
        const entries = monthlyOpeningEntries(report.months, report.lines, loaded.accounts, equityId);
        await replaceTransactions(opening.ids, entries);
        return entries.length;
      });
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
      return;
    }
    // Saved only once the months are in; the split itself is done either way.
    await saveSetting('history_from', report.months[0].key).catch(() => undefined);
    const first = monthShortLabel(report.months[0].key);
    const last = monthShortLabel(report.months[report.months.length - 1].key);
    onClose(splitResultText(count, first, last, formatDate(loaded.asOf)));
  };

  const body = () => {
    if (loadError) return <p className="form-error" role="alert">{loadError}</p>;
    if (!loaded) return <p className="muted">Loading…</p>;
    if (!loaded.booksStart) return <p className="form-error" role="alert">Pick your start date and import your Trial Balance first.</p>;
    if (!hasOpening) {
      return (
        <p className="form-error" role="alert">
          {`There's no year so far to split: import your Trial Balance as of ${formatDate(loaded.asOf!)} first.`}
        </p>
      );
    }
    return (
      <>
        <div className="field import-file-field">
          <div className="import-field-label">
            <span>Profit and Loss by Month file</span>
            <ExportGuideToggle open={guideOpen} onToggle={() => setGuideOpen(!guideOpen)} />
          </div>
          {guideOpen && <ExportGuide topic="months" />}
          <FilePicker accept={SHEET_EXTENSIONS} types="CSV or Excel" chosen={report?.fileName ?? null} onFile={read} onError={setError} />
        </div>
        {report && (
          <div className="import-preview">
            <p className="import-summary">
              {`${report.months.length} month${report.months.length === 1 ? '' : 's'} (${monthShortLabel(report.months[0].key)} to ${monthShortLabel(
                report.months[report.months.length - 1].key,
              )}) · ${plural(matchedCount, 'account')} matched${unmatched.length > 0 ? ` · ${unmatched.length} to match` : ''}`}
            </p>
            {combined.length > 0 && (
              <div className="warning-text" role="note">
                {combined.map((line) => (
                  <p key={line.name}>
                    {`${[line.name, ...(line.combined ?? [])].map((n) => `“${n}”`).join(' and ')} go to ${accountName(line.accountId)}; their months are added together.`}
                  </p>
                ))}
              </div>
            )}
            {unmatched.length > 0 && (
              <ul className="import-unmatched">
                {unmatched.map(({ line, i }) => (
                  <li key={line.name}>
                    <span>{line.name}</span>
                    <AccountPicker
                      accounts={resultAccounts}
                      value={null}
                      placeholder="Which account?"
                      ariaLabel={`Account for ${line.name}`}
                      allowCreate={false}
                      onChange={(id) => setReport({ ...report, lines: assignPlLine(report.lines, i, id) })}
                    />
                  </li>
                ))}
              </ul>
            )}
            {differences.length > 0 && (
              <>
                <p className="form-error" role="alert">
                  {`These accounts don't add up to the year so far from your Trial Balance. Check the report's dates (through ${formatDate(
                    loaded.asOf!,
                  )}) and basis match it, then export it again.`}
                </p>
                <table className="import-difference-table">
                  <thead>
                    <tr>
                      <th>Account</th>
                      <th>Year so far</th>
                      <th>This file</th>
                    </tr>
                  </thead>
                  <tbody>
                    {differences.map((d) => (
                      <tr key={d.account}>
                        <td>{d.account}</td>
                        <td className="amount">{unsigned(d.opening)}</td>
                        <td className="amount">{unsigned(d.file)}</td>
                      </tr>
                    ))}
                  </tbody>
                </table>
              </>
            )}
            {ready && (
              <p className="muted">
                {`Every account adds up to the year so far. Each month becomes one opening entry dated its last day${
                  loaded.splitBefore ? ', in place of the months brought in before' : ''
                }.`}
              </p>
            )}
          </div>
        )}
      </>
    );
  };

  return (
    <Dialog open onClose={() => onClose(null)} className="dialog pl-history-import">
      <h2 className="dialog-title">The year so far, month by month</h2>
      <div className="dialog-body">
        <p>{INTRO}</p>
        {body()}
        {error && <p className="form-error" role="alert">{error}</p>}
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" disabled={busy} onClick={() => onClose(null)}>Cancel</button>
        <button type="button" className="primary" disabled={!ready || busy} onClick={() => void split()}>
          {busy ? 'Splitting…' : 'Split into months'}
        </button>
      </div>
    </Dialog>
  );
}
