// Saved custom reports: a report's period, options and choices kept under a
// name in the company's settings (so every computer sharing the company sees
// them), listed on the Reports page and opened as their own pages.
import { useEffect, useState, type ReactNode } from 'react';
import { formatDate, PERIOD_PRESETS } from '../../format';
import { errorText } from '../../shell';
import { Dialog, useQuery } from '../../ui';
import type { ReportOptions } from './options';
import { AS_OF_PRESETS } from './period';
import { settingsList } from './settingsList';

export type CustomBase = 'pl' | 'bs' | 'sales' | 'tx';

export interface CustomReport {
  id: string;
  base: CustomBase;
  period: string;
  from: string;
  to: string;
  options: Partial<ReportOptions>;
  sales?: Record<string, unknown>;
  transactions?: Record<string, unknown>;
}

export const CUSTOM_REPORTS_KEY = 'custom-reports';

export const BASE_LABELS: Readonly<Record<CustomBase, string>> = { pl: 'Profit & Loss', bs: 'Balance Sheet', sales: 'Sales', tx: 'Transactions' };

export const customTitle = (report: Pick<CustomReport, 'base' | 'options'>) => report.options.title ?? BASE_LABELS[report.base];

const store = settingsList<CustomReport>(CUSTOM_REPORTS_KEY, (r) => ({ ...r, options: { ...r.options, title: `${customTitle(r)} (copy)` } }));

export const parseCustomReports = store.parse;
export const loadCustomReports = store.load;
export const getCustomReport = store.get;
export const saveCustomReport = store.save;
export const deleteCustomReport = store.remove;
export const duplicateCustomReport = store.duplicate;

const presetLabel = (id: string) => PERIOD_PRESETS.find((p) => p.id === id)?.label ?? AS_OF_PRESETS.find((p) => p.id === id)?.label ?? id;

export function describeCustomReport(report: CustomReport): string {
  const period = report.period === 'custom' ? (report.base === 'bs' ? `As of ${report.to}` : `${report.from} to ${report.to}`) : presetLabel(report.period);
  return `${BASE_LABELS[report.base]} · ${period}`;
}

// Keys sorted and absent values dropped, so two records of the same choices
// compare equal however they were built.
export function canonicalJson(value: unknown): string {
  const canonical = (v: unknown): unknown => {
    if (Array.isArray(v)) return v.map(canonical);
    if (v && typeof v === 'object') {
      return Object.fromEntries(
        Object.keys(v as object)
          .sort()
          .filter((k) => (v as Record<string, unknown>)[k] !== undefined)
          .map((k) => [k, canonical((v as Record<string, unknown>)[k])]),
      );
    }
    return v;
  };
  return JSON.stringify(canonical(value));
}

export type ReportChoices = Omit<CustomReport, 'id'>;

const comparable = (c: ReportChoices) => ({
  base: c.base,
  period: c.period,
  dates: c.period === 'custom' ? { from: c.from, to: c.to } : undefined,
  options: c.options,
  sales: c.sales,
  transactions: c.transactions,
});

export function choicesChanged(choices: ReportChoices, saved: CustomReport): boolean {
  return canonicalJson(comparable(choices)) !== canonicalJson(comparable(saved));
}

function periodSentence(choices: ReportChoices): string {
  if (choices.period === 'custom') {
    return choices.base === 'bs' ? `Always as of ${formatDate(choices.to)}.` : `Always ${formatDate(choices.from)} – ${formatDate(choices.to)}.`;
  }
  return `${presetLabel(choices.period)}, worked out fresh each time you open it.`;
}

export interface SaveReportControlProps {
  choices: ReportChoices;
  saved?: CustomReport | null;
  defaultName: string;
  onSaved: (record: CustomReport, isNew: boolean) => void;
}

export function SaveReportControl({ choices, saved, defaultName, onSaved }: SaveReportControlProps) {
  const [dialog, setDialog] = useState(false);
  const [name, setName] = useState('');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const changed = saved ? choicesChanged(choices, saved) : true;

  const open = () => {
    const base = choices.options.title ?? defaultName;
    setName(saved ? `${base} (copy)` : base);
    setError(null);
    setDialog(true);
  };
  const store = async (record: Omit<CustomReport, 'id'> & { id?: string }, isNew: boolean) => {
    setBusy(true);
    setError(null);
    try {
      const stored = await saveCustomReport(record);
      setDialog(false);
      onSaved(stored, isNew);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  let buttons: ReactNode;
  if (saved && !changed) {
    buttons = (
      <button type="button" className="secondary" disabled title="No changes since it was saved">
        ✓ Saved
      </button>
    );
  } else if (saved) {
    buttons = (
      <>
        <button type="button" className="secondary" disabled={busy} onClick={() => void store({ ...choices, id: saved.id }, false)}>
          Save changes
        </button>
        <button type="button" className="secondary" onClick={open}>
          Save as new
        </button>
      </>
    );
  } else {
    buttons = (
      <button type="button" className="secondary" onClick={open}>
        <SaveIcon />
        Save
      </button>
    );
  }
  return (
    <>
      {buttons}
      <Dialog open={dialog} onClose={() => setDialog(false)}>
        <h2>{saved ? 'Save as a new custom report' : 'Save as a custom report'}</h2>
        <label className="field">
          <span>Name</span>
          <input type="text" value={name} data-autofocus onChange={(e) => setName(e.target.value)} />
        </label>
        <p className="muted">{`${periodSentence(choices)} It's kept under Custom reports on the Reports page, with this report's choices and filters.`}</p>
        {error && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
        <div className="form-actions">
          <button type="button" className="secondary" onClick={() => setDialog(false)}>
            Cancel
          </button>
          <span className="spacer" />
          <button
            type="button"
            className="primary"
            disabled={!name.trim() || busy}
            onClick={() => void store({ ...choices, options: { ...choices.options, title: name.trim() } }, true)}
          >
            {busy ? 'Saving…' : 'Save'}
          </button>
        </div>
      </Dialog>
    </>
  );
}

// A saved report shown through its base report's page. Saving it again
// shows the stored record; saving it anew opens the new one.
export function CustomReportPage({
  id,
  onOpen,
  render,
}: {
  id: string | null;
  onOpen: (id: string) => void;
  render: (report: CustomReport, onSaved: (record: CustomReport, isNew: boolean) => void) => ReactNode;
}) {
  const state = useQuery(() => (id ? getCustomReport(id) : Promise.resolve(null)), [id]);
  const [record, setRecord] = useState<CustomReport | null>(null);
  useEffect(() => setRecord(state.data ?? null), [state.data]);
  if (state.status === 'loading') return null;
  const shown = record ?? state.data;
  if (state.status === 'error' || !shown) return <p className="empty-state">This custom report was deleted.</p>;
  return <>{render(shown, (saved, isNew) => (isNew ? onOpen(saved.id) : setRecord(saved)))}</>;
}

// The mark of the Save button, also drawn where the Reports page explains it.
export function SaveIcon() {
  return (
    <svg className="save-icon" viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
      <path d="M2.5 2.5h9l2 2v9h-11z M5 2.5v4h6v-4 M5 13.5v-4h6v4" fill="none" stroke="currentColor" strokeWidth="1.3" strokeLinejoin="round" />
    </svg>
  );
}
