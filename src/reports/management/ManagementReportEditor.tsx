// Editing a management report: its name and period, the cover page, the
// table of contents, notes pages and the reports in it, in order.
import { useState, type ReactNode } from 'react';
import { PERIOD_PRESETS, periodRange, today } from '../../format';
import { errorText } from '../../shell';
import { useUnsavedChanges } from '../../ui';
import { BASE_LABELS, customTitle, type CustomReport } from '../frame/customReports';
import { PresetSelect, RangeFields } from '../frame/period';
import { NotesEditor } from './NotesEditor';
import { customId, itemTitle, moved, newItem, newNotesPage, STANDARD_REPORTS, type ManagementReport } from './store';

export type PackageDraft = Omit<ManagementReport, 'id'> & { id?: string };

export interface ManagementReportEditorProps {
  initial: PackageDraft;
  customReports: readonly CustomReport[];
  hasLogo: boolean;
  fiscalStart: number;
  onSave: (record: PackageDraft) => Promise<void>;
  onCancel: () => void;
}

function RowTools({ index, count, onMove, onRemove, what }: { index: number; count: number; onMove: (by: -1 | 1) => void; onRemove: () => void; what: string }) {
  return (
    <span className="row-tools">
      <button type="button" className="secondary" title="Move up" aria-label={`Move ${what} up`} disabled={index === 0} onClick={() => onMove(-1)}>
        ↑
      </button>
      <button type="button" className="secondary" title="Move down" aria-label={`Move ${what} down`} disabled={index === count - 1} onClick={() => onMove(1)}>
        ↓
      </button>
      <button type="button" className="secondary" title="Remove" aria-label={`Remove ${what}`} onClick={onRemove}>
        ✕
      </button>
    </span>
  );
}

function Section({ title, hint, children }: { title: string; hint?: string; children: ReactNode }) {
  return (
    <section className="card management-section" aria-label={title}>
      <h2>{title}</h2>
      {hint && <p className="muted">{hint}</p>}
      {children}
    </section>
  );
}

function TextField({ label, value, onChange, placeholder, maxLength }: { label: string; value: string; onChange: (v: string) => void; placeholder?: string; maxLength?: number }) {
  return (
    <label className="field">
      <span>{label}</span>
      <input type="text" value={value} placeholder={placeholder} maxLength={maxLength} onChange={(e) => onChange(e.target.value)} />
    </label>
  );
}

export function ManagementReportEditor({ initial, customReports, hasLogo, fiscalStart, onSave, onCancel }: ManagementReportEditorProps) {
  const [draft, setDraft] = useState<PackageDraft>(initial);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const change = (changes: Partial<PackageDraft>) => setDraft((d) => ({ ...d, ...changes }));
  const cover = (changes: Partial<PackageDraft['cover']>) => setDraft((d) => ({ ...d, cover: { ...d.cover, ...changes } }));
  const customTitles = new Map(customReports.map((r) => [r.id, customTitle(r)]));

  const save = async (): Promise<boolean> => {
    const name = draft.name.trim();
    if (!name) {
      setError('Give it a name.');
      return false;
    }
    setBusy(true);
    setError(null);
    try {
      markClean();
      await onSave({ ...draft, name });
      return true;
    } catch (e) {
      setError(errorText(e));
      return false;
    } finally {
      setBusy(false);
    }
  };
  const { markClean } = useUnsavedChanges(draft, save);

  const choosePeriod = (period: string) => {
    const range = period === 'custom' ? null : periodRange(period, today(), fiscalStart);
    change({ period, ...(range ?? {}) });
  };

  return (
    <div className="management-editor">
      <div className="page-header">
        <div>
          <p className="report-company">Management report</p>
          <h1 className="page-title">{draft.name.trim() || 'New management report'}</h1>
        </div>
        <span className="spacer" />
        <button type="button" className="secondary" onClick={onCancel}>
          Cancel
        </button>
        <button type="button" className="primary" disabled={busy} onClick={() => void save()}>
          {busy ? 'Saving…' : 'Save'}
        </button>
      </div>
      {error && (
        <p className="page-status page-status-error" role="alert">
          {error}
        </p>
      )}

      <Section title="About it">
        <TextField label="Name" value={draft.name} placeholder="Monthly management report" onChange={(name) => change({ name })} />
        <PresetSelect label="Period" value={draft.period} presets={PERIOD_PRESETS} onChange={choosePeriod} />
        {draft.period === 'custom' && <RangeFields range={draft} onDate={(end, value) => change({ [end]: value })} />}
        <p className="hint">
          {draft.period === 'custom'
            ? 'It always opens on these dates.'
            : 'It opens on this period worked out for the day you open it; you can pick another period for any one run.'}
        </p>
      </Section>

      <Section title="Cover page">
        <TextField label="Title" value={draft.cover.title} maxLength={100} onChange={(title) => cover({ title })} />
        <TextField label="Subtitle" value={draft.cover.subtitle} maxLength={100} onChange={(subtitle) => cover({ subtitle })} />
        <TextField label="Prepared by" value={draft.cover.preparedBy} onChange={(preparedBy) => cover({ preparedBy })} />
        <TextField label="Disclaimer" value={draft.cover.disclaimer} maxLength={90} placeholder="For management review only" onChange={(disclaimer) => cover({ disclaimer })} />
        <label className="check">
          <input type="checkbox" checked={draft.cover.logo} onChange={(e) => cover({ logo: e.target.checked })} /> Show your logo
        </label>
        {draft.cover.logo && !hasLogo && <p className="hint">No logo yet: add one in Settings › Invoices. Until then the cover shows your company name.</p>}
        <p className="hint">The period and the date it's prepared fill in on their own.</p>
      </Section>

      <Section title="Table of contents">
        <label className="check">
          <input type="checkbox" checked={draft.contents} onChange={(e) => change({ contents: e.target.checked })} /> Include a table of contents after the cover
        </label>
      </Section>

      <Section title="Notes pages" hint="Pages of your own after the contents, such as notes on how to read the numbers.">
        {draft.notes.map((page, index) => (
          <div key={page.key} className="management-row">
            <div className="management-row-head">
              <TextField
                label="Page title"
                value={page.title}
                placeholder="Report notes"
                onChange={(title) => change({ notes: draft.notes.map((n) => (n.key === page.key ? { ...n, title } : n)) })}
              />
              <RowTools
                what="notes page"
                index={index}
                count={draft.notes.length}
                onMove={(by) => change({ notes: moved(draft.notes, index, by) })}
                onRemove={() => change({ notes: draft.notes.filter((n) => n.key !== page.key) })}
              />
            </div>
            <NotesEditor
              label={`Notes: ${page.title || 'Report notes'}`}
              html={page.html}
              onChange={(html) => setDraft((d) => ({ ...d, notes: d.notes.map((n) => (n.key === page.key ? { ...n, html } : n)) }))}
            />
          </div>
        ))}
        <button type="button" className="link-button" onClick={() => change({ notes: [...draft.notes, newNotesPage()] })}>
          + Add notes page
        </button>
      </Section>

      <Section title="Reports" hint="Each one starts on a new page, in this order.">
        <label className="check">
          <input type="checkbox" checked={draft.fewerPages !== false} onChange={(e) => change({ fewerPages: e.target.checked })} /> Print reports on fewer pages when it can
        </label>
        <p className="hint">Smaller type and tighter rows, only for reports where that saves a page.</p>
        {draft.reports.map((item, index) => {
          const setItem = (changes: Partial<typeof item>) => change({ reports: draft.reports.map((r) => (r.key === item.key ? { ...r, ...changes } : r)) });
          const missing = customId(item.report) !== null && !customTitles.has(customId(item.report) as string);
          return (
            <div key={item.key} className="management-row management-report-row">
              <label className="field">
                <span>Report</span>
                <select value={item.report} onChange={(e) => setItem({ report: e.target.value })}>
                  <optgroup label="Standard reports">
                    {STANDARD_REPORTS.map((r) => (
                      <option key={r.id} value={r.id}>
                        {r.title}
                      </option>
                    ))}
                  </optgroup>
                  {(customReports.length > 0 || missing) && (
                    <optgroup label="Custom reports">
                      {customReports.map((r) => (
                        <option key={r.id} value={`custom:${r.id}`}>
                          {`${customTitle(r)} (${BASE_LABELS[r.base]})`}
                        </option>
                      ))}
                      {missing && <option value={item.report}>Deleted custom report</option>}
                    </optgroup>
                  )}
                </select>
              </label>
              <label className="field">
                <span>Dates</span>
                <select value={item.period} onChange={(e) => setItem({ period: e.target.value as typeof item.period })}>
                  <option value="package">The report's period</option>
                  <option value="year-to-date">Year to date</option>
                </select>
              </label>
              <TextField
                label="Title in the report"
                value={item.title ?? ''}
                placeholder={itemTitle({ ...item, title: undefined }, customTitles)}
                onChange={(title) => setItem({ title: title || undefined })}
              />
              <RowTools
                what="report"
                index={index}
                count={draft.reports.length}
                onMove={(by) => change({ reports: moved(draft.reports, index, by) })}
                onRemove={() => change({ reports: draft.reports.filter((r) => r.key !== item.key) })}
              />
            </div>
          );
        })}
        <p className="hint">
          “Year to date” runs from the start of the fiscal year to the period's last day. Balance sheets and aging reports are as of the last day; the Monthly snapshot shows the period's last month.
        </p>
        <button type="button" className="link-button" onClick={() => change({ reports: [...draft.reports, newItem()] })}>
          + Add report
        </button>
      </Section>
    </div>
  );
}
