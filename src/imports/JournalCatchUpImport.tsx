// "Catch up from your old app's Journal": what was recorded in the old
// application since the start date that never touched a bank account.
import { useMemo, useState } from 'react';
import { loadSettings } from '../companyData';
import { formatDate, formatMoney } from '../format';
import { loadAccounts } from '../ledger';
import { errorText } from '../shell';
import { Dialog, useQuery } from '../ui';
import { ImportFooter, Muted, ReportFileField, useRowsWhenReady } from './ImportParts';
import { bringInJournal, JOURNAL_GROUPS, parseJournalReport, planJournal, type JournalGroupId, type JournalPlan, type TrackNames } from './journalCatchUp';

export interface JournalCatchUpImportProps {
  source?: string | null;
  onClose: (result: string | null) => void;
}

const MISSING = "Couldn't find Account, Debit, and Credit columns. Export the Journal report (see ? above).";

const loadBooks = async () => {
  const [accounts, settings] = await Promise.all([loadAccounts(), loadSettings()]);
  return { accounts, booksStart: settings.books_start || null };
};

const positiveSum = (plan: JournalPlan, group: JournalGroupId) =>
  plan.planned.filter((t) => t.group === group).reduce((sum, t) => sum + t.lines.reduce((s, l) => s + (l.amount > 0 ? l.amount : 0), 0), 0);

export function JournalCatchUpImport({ source = null, onClose }: JournalCatchUpImportProps) {
  const books = useQuery(loadBooks, []);
  const [file, setFile] = useState<{ name: string; plan: JournalPlan; trackNames: TrackNames } | null>(null);
  const [groups, setGroups] = useState<Set<JournalGroupId>>(() => new Set(JOURNAL_GROUPS.filter((g) => g.selected).map((g) => g.id)));
  const [fileError, setFileError] = useState<string | null>(null);
  const [error, setError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const data = books.status === 'ok' ? books.data : null;

  const readRows = (name: string, rows: string[][]) => {
    if (!data) return;
    setError(null);
    const report = parseJournalReport(rows);
    if (report.missingColumns) {
      setFile(null);
      setFileError(MISSING);
      return;
    }
    setFileError(null);
    setFile({ name, plan: planJournal(report.txns, data.accounts, data.booksStart), trackNames: report.trackNames });
  };
  const onRows = useRowsWhenReady(data !== null, readRows);

  const plan = file?.plan;
  const counts = useMemo(() => {
    const byGroup = new Map<JournalGroupId, number>();
    for (const t of plan?.planned ?? []) byGroup.set(t.group, (byGroup.get(t.group) ?? 0) + 1);
    return byGroup;
  }, [plan]);
  const selected = useMemo(() => (plan?.planned ?? []).filter((t) => groups.has(t.group)), [plan, groups]);
  const blocked = (plan?.unknownAccounts.length ?? 0) > 0;

  const toggle = (id: JournalGroupId) =>
    setGroups((current) => {
      const next = new Set(current);
      if (next.has(id)) next.delete(id);
      else next.add(id);
      return next;
    });

  const run = async () => {
    if (!data || !file) return;
    setBusy(true);
    setError(null);
    try {
      onClose(await bringInJournal(selected, data.accounts, file.trackNames));
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
    }
  };

  const invoicesIn = plan && groups.has('invoices') ? positiveSum(plan, 'invoices') : 0;
  const billsIn = plan && groups.has('bills') ? positiveSum(plan, 'bills') : 0;
  return (
    <Dialog open onClose={() => onClose(null)} className="dialog move-in-import">
      <h2 className="dialog-title">Catch up from your old app's Journal</h2>
      <ReportFileField label="Journal report" topic="journal" source={source} chosen={file?.name ?? null} onRows={onRows} onError={setFileError} />
      {fileError && (
        <p className="form-error" role="alert">
          {fileError}
        </p>
      )}
      {!file && !fileError && (
        <Muted>
          {'Everything you recorded in your old app since your start date'}
          {data?.booksStart && ` (${formatDate(data.booksStart)})`}
          {". Only what never touched a bank account comes in; bank lines arrive with your bank files."}
        </Muted>
      )}
      {plan && (
        <div className="import-preview">
          <p role="status">
            {`${plan.planned.length} to bring in · ${plan.viaBank} ${plan.viaBank === 1 ? 'comes' : 'come'} with your bank files`}
            {plan.beforeStart > 0 && ` · ${plan.beforeStart} before your start date`}
          </p>
          {blocked ? (
            <p className="form-error" role="alert">
              {`These accounts aren't in your Chart of Accounts yet: ${plan.unknownAccounts.join(', ')}. Add them (or import your account list) and choose the file again.`}
            </p>
          ) : (
            <>
              {JOURNAL_GROUPS.filter((g) => counts.has(g.id)).map((g) => (
                <label key={g.id} className="check-row">
                  <input type="checkbox" checked={groups.has(g.id)} onChange={() => toggle(g.id)} />
                  <span>
                    {`${g.label} (${counts.get(g.id)})`}
                    {g.hint && <span className="muted hint">{` ${g.hint}`}</span>}
                  </span>
                </label>
              ))}
              <p className="muted">
                {`${formatMoney(invoicesIn)} of invoices and ${formatMoney(billsIn)} of bills. Payments already in your books for them (from your bank files) become payments of them when the name and amount match, so nothing counts twice.`}
              </p>
            </>
          )}
        </div>
      )}
      <ImportFooter
        error={error}
        label={`Bring in ${selected.length}`}
        busy={busy}
        busyLabel="Bringing in…"
        disabled={!plan || blocked || selected.length === 0 || !data}
        onCancel={() => onClose(null)}
        onRun={() => void run()}
      />
    </Dialog>
  );
}
