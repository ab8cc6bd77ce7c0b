// A report's options: kept per company in the settings (so the report
// reopens as it was left), or held by the page alone for a saved custom
// report until it is saved again; and the Customize panel and pills that
// change them.
import { useEffect, useRef, useState } from 'react';
import { loadSettings, saveSetting, usePrefs } from '../../companyData';
import { customizationChips, DEFAULT_REPORT_CUSTOMIZATION, useDismiss, withMember, type ColumnsBy, type CompareTo, type ReportCustomization, type TagKind, type TagLists } from '../../ui';
import { BASIS_LABELS, type Basis } from '../ledgerLines';

export type ReportKind = 'pl' | 'bs' | 'tb' | 'sales' | 'gl' | 'tx' | 'bva';

export interface ReportOptions extends ReportCustomization {
  title?: string;
  budgetId?: number;
}

export const OPTION_KEYS: Readonly<Record<ReportKind, string>> = {
  pl: 'report:profit-loss',
  bs: 'report:balance-sheet',
  tb: 'report:trial-balance',
  sales: 'report:sales',
  gl: 'report:general-ledger',
  tx: 'report:transactions',
  bva: 'report:budget-vs-actual',
};

export function parseOptions(text: string | undefined): Partial<ReportOptions> {
  if (!text) return {};
  try {
    const parsed: unknown = JSON.parse(text);
    return parsed && typeof parsed === 'object' && !Array.isArray(parsed) ? (parsed as Partial<ReportOptions>) : {};
  } catch {
    return {};
  }
}

// Undefined values mean "the default": they are dropped before storing.
const withoutAbsent = (options: ReportOptions) => JSON.parse(JSON.stringify(options)) as ReportOptions;

export interface ReportOptionsState {
  options: ReportOptions;
  basis: Basis;
  defaultBasis: Basis;
  update: (changes: Partial<ReportOptions>) => void;
  apply: (changes: Partial<ReportOptions>) => void;
  reset: () => void;
}

export function useReportOptions(kind: ReportKind, saved?: Partial<ReportOptions>, embedded = false): ReportOptionsState {
  const { prefs } = usePrefs();
  const [options, setOptions] = useState<ReportOptions>(() => ({ ...DEFAULT_REPORT_CUSTOMIZATION, ...saved }));
  const touched = useRef(false);
  // Changes applied for this page alone stay on top of the stored options
  // when those arrive afterwards.
  const applied = useRef<Partial<ReportOptions>>({});

  useEffect(() => {
    if (saved) return undefined;
    let live = true;
    loadSettings().then(
      (settings) => {
        if (live && !touched.current) setOptions({ ...DEFAULT_REPORT_CUSTOMIZATION, ...parseOptions(settings[OPTION_KEYS[kind]]), ...applied.current });
      },
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [kind]);

  useEffect(() => {
    if (embedded) return undefined;
    const main = document.querySelector('main');
    main?.classList.toggle('print-fit-wanted', Boolean(options.fitOnePage));
    return () => main?.classList.remove('print-fit-wanted');
  }, [options.fitOnePage, embedded]);

  const store = (next: ReportOptions) => {
    if (saved) return;
    const isDefault = JSON.stringify(withoutAbsent(next)) === JSON.stringify(withoutAbsent({ ...DEFAULT_REPORT_CUSTOMIZATION }));
    void saveSetting(OPTION_KEYS[kind], isDefault ? null : JSON.stringify(withoutAbsent(next))).catch(() => undefined);
  };

  return {
    options,
    basis: options.basis ?? prefs.reportBasis,
    defaultBasis: prefs.reportBasis,
    update: (changes) => {
      touched.current = true;
      const next = { ...options, ...changes };
      setOptions(next);
      store(next);
    },
    apply: (changes) => {
      applied.current = { ...applied.current, ...changes };
      setOptions((current) => ({ ...current, ...changes }));
    },
    reset: () => {
      touched.current = true;
      const next: ReportOptions = saved ? { ...DEFAULT_REPORT_CUSTOMIZATION, title: options.title } : { ...DEFAULT_REPORT_CUSTOMIZATION };
      setOptions(next);
      if (!saved) void saveSetting(OPTION_KEYS[kind], null).catch(() => undefined);
    },
  };
}

export interface TagNames {
  project: string;
  track1: string | null;
  track2: string | null;
}

export interface CustomizePanelProps {
  report: ReportKind;
  title: string;
  state: ReportOptionsState;
  tagLists?: TagLists;
  tagNames?: TagNames;
  // The detail columns a report lets the user hide.
  columns?: readonly { id: string; label: string }[];
}

const TAG_KINDS: TagKind[] = ['project', 'track1', 'track2'];

const tagLabel = (kind: TagKind, names?: TagNames) => (kind === 'project' ? 'Project' : (names?.[kind] ?? 'Category'));

// The pills of a report's customisations, each with its own undo.
export function CustomizationPills({ report, state, tagLists, tagNames }: Omit<CustomizePanelProps, 'title'>) {
  const { options, defaultBasis, update } = state;
  const chipKind = report === 'pl' || report === 'bva' ? report : 'bs';
  const chips = customizationChips(options, chipKind, defaultBasis).filter((chip) => report === 'pl' || report === 'bs' || report === 'bva' || chip.key !== 'compare');
  const tagPills =
    report === 'pl'
      ? TAG_KINDS.filter((kind) => options.tags?.[kind] !== undefined && options.tags?.[kind] !== null).map((kind) => {
          const id = options.tags?.[kind];
          const name = tagLists?.[kind]?.find((t) => t.id === id)?.name ?? '(removed)';
          const tags = { ...options.tags };
          delete tags[kind];
          return { key: `tag-${kind}`, label: `${tagLabel(kind, tagNames)}: ${name}`, undo: { tags } as Partial<ReportOptions> };
        })
      : [];
  const pills = [...chips, ...tagPills];
  if (pills.length === 0) return null;
  return (
    <ul className="report-pills" aria-label="Report customizations">
      {pills.map((pill) => (
        <li key={pill.key} className="report-pill">
          {pill.label}
          {pill.undo && (
            <button type="button" className="pill-undo no-print" title="Undo this" aria-label={`Undo: ${pill.label}`} onClick={() => update(pill.undo as Partial<ReportOptions>)}>
              ×
            </button>
          )}
        </li>
      ))}
    </ul>
  );
}

const COLUMN_CHOICES: [ColumnsBy, string][] = [
  ['total', 'Total only'],
  ['month', 'Months'],
  ['quarter', 'Quarters'],
  ['year', 'Years'],
];

export function CustomizePanel({ report, title, state, tagLists = {}, tagNames, columns }: CustomizePanelProps) {
  const { options, defaultBasis, update, reset } = state;
  const [open, setOpen] = useState(false);
  const [name, setName] = useState(options.title ?? '');
  const panelRef = useRef<HTMLDivElement>(null);
  const basis = options.basis ?? defaultBasis;

  useEffect(() => setName(options.title ?? ''), [options.title]);
  useDismiss(open, panelRef, () => setOpen(false));

  const commitName = () => {
    const trimmed = name.trim();
    if ((options.title ?? '') !== trimmed) update({ title: trimmed || undefined });
  };
  const chooseBasis = (cash: boolean) => {
    const chosen: Basis = cash ? 'cash' : 'accrual';
    update({ basis: chosen === defaultBasis ? undefined : chosen });
  };
  const comparable = report === 'bs' || options.columnsBy === 'total';
  const tagChosen = TAG_KINDS.some((kind) => options.tags?.[kind] !== undefined && options.tags?.[kind] !== null);
  const resettable = customizationChips(options, report === 'pl' || report === 'bva' ? report : 'bs', defaultBasis).length > 0 || Boolean(options.title) || tagChosen;
  const columnChoices: [ColumnsBy, string][] =
    report === 'bva'
      ? COLUMN_CHOICES.slice(0, 3)
      : [
          ...COLUMN_CHOICES,
          ...((tagLists.project?.length ?? 0) > 0 ? [['project', 'Projects'] as [ColumnsBy, string]] : []),
          ...(['track1', 'track2'] as const)
            .filter((kind) => (tagLists[kind]?.length ?? 0) > 0)
            .map((kind): [ColumnsBy, string] => [kind, `Each ${(tagNames?.[kind] ?? 'category').toLowerCase()}`]),
        ];

  return (
    <div className="menu-anchor" ref={panelRef}>
      <button type="button" className="secondary" aria-expanded={open} onClick={() => setOpen(!open)}>
        Customize
      </button>
      {open && (
        <div className="customize-panel" role="dialog" aria-label="Customize">
          <div className="field">
            <span>Basis</span>
            <div className="segmented" role="group" aria-label="Basis">
              {(['accrual', 'cash'] as const).map((value) => (
                <button key={value} type="button" aria-pressed={basis === value} onClick={() => chooseBasis(value === 'cash')}>
                  {BASIS_LABELS[value]}
                </button>
              ))}
            </div>
            <span className="hint">{basis === 'cash' ? 'Invoices and bills count when they’re paid.' : 'Invoices and bills count on their dates.'}</span>
          </div>
          {(report === 'pl' || report === 'bva') && (
            <label className="field">
              <span>Columns</span>
              <select value={options.columnsBy} onChange={(e) => update({ columnsBy: e.target.value as ColumnsBy })}>
                {columnChoices.map(([value, label]) => (
                  <option key={value} value={value}>
                    {label}
                  </option>
                ))}
              </select>
            </label>
          )}
          {report === 'bva' && (
            <>
              <label className="check">
                <input type="checkbox" checked={options.dollarChange} onChange={(e) => update({ dollarChange: e.target.checked })} /> Over budget
              </label>
              <label className="check">
                <input type="checkbox" checked={options.percentChange} onChange={(e) => update({ percentChange: e.target.checked })} /> % of budget
              </label>
            </>
          )}
          {report === 'pl' &&
            TAG_KINDS.filter((kind) => (tagLists[kind]?.length ?? 0) > 0).map((kind) => (
              <label className="field" key={kind}>
                <span>{tagLabel(kind, tagNames)}</span>
                <select
                  value={options.tags?.[kind] ?? ''}
                  onChange={(e) => {
                    const tags = { ...options.tags };
                    if (e.target.value === '') delete tags[kind];
                    else tags[kind] = Number(e.target.value);
                    update({ tags: Object.keys(tags).length > 0 ? tags : undefined });
                  }}
                >
                  <option value="">All</option>
                  {tagLists[kind]?.map((tag) => (
                    <option key={tag.id} value={tag.id}>
                      {tag.name}
                    </option>
                  ))}
                </select>
              </label>
            ))}
          {(report === 'pl' || report === 'bs') && (
            <>
              <label className="field">
                <span>Compare to</span>
                <select value={comparable ? options.compareTo : 'none'} disabled={!comparable} onChange={(e) => update({ compareTo: e.target.value as CompareTo })}>
                  <option value="none">Nothing</option>
                  <option value="previous-period">{report === 'bs' ? 'Last month end' : 'Previous period'}</option>
                  <option value="previous-year">{report === 'bs' ? 'Last year end' : 'Same dates last year'}</option>
                </select>
                {!comparable && <span className="hint">Comparing works with Total only, so the table stays readable.</span>}
              </label>
              {comparable && options.compareTo !== 'none' && (
                <>
                  <label className="check">
                    <input type="checkbox" checked={options.dollarChange} onChange={(e) => update({ dollarChange: e.target.checked })} /> $ change
                  </label>
                  <label className="check">
                    <input type="checkbox" checked={options.percentChange} onChange={(e) => update({ percentChange: e.target.checked })} /> % change
                  </label>
                </>
              )}
            </>
          )}
          {columns && columns.length > 0 && <ColumnsToShow columns={columns} options={options} update={update} />}
          <label className="field">
            <span>Report name</span>
            <input type="text" value={name} placeholder={title} onChange={(e) => setName(e.target.value)} onBlur={commitName} />
            <span className="hint">Its title here, when printed, and the PDF's file name.</span>
          </label>
          <label className="check">
            <input type="checkbox" checked={Boolean(options.fitOnePage)} onChange={(e) => update({ fitOnePage: e.target.checked || undefined })} /> Print on fewer pages when it can
          </label>
          <span className="hint">Smaller type and tighter rows, only when that saves a page.</span>
          {report === 'pl' && (
            <label className="check">
              <input type="checkbox" checked={options.percentOfIncome} onChange={(e) => update({ percentOfIncome: e.target.checked })} /> Show % of income
            </label>
          )}
          {report !== 'tx' && (
            <label className="check">
              <input type="checkbox" checked={options.showZero} onChange={(e) => update({ showZero: e.target.checked })} />{' '}
              {report === 'sales' ? 'Include products with no sales' : 'Include accounts with nothing in them'}
            </label>
          )}
          <div className="form-actions">
            <button type="button" className="secondary" disabled={!resettable} onClick={reset}>
              Reset to defaults
            </button>
            <span className="spacer" />
            <button
              type="button"
              className="primary"
              onClick={() => {
                commitName();
                setOpen(false);
              }}
            >
              Done
            </button>
          </div>
        </div>
      )}
    </div>
  );
}

// Unchecking a column adds it to the hidden ones; an emptied list goes.
function ColumnsToShow({ columns, options, update }: { columns: readonly { id: string; label: string }[]; options: ReportOptions; update: (changes: Partial<ReportOptions>) => void }) {
  const hidden = new Set(options.hideColumns ?? []);
  const toggle = (id: string, show: boolean) => {
    const next = [...withMember(hidden, id, !show)];
    update({ hideColumns: next.length > 0 ? next : undefined });
  };
  return (
    <fieldset className="field">
      <legend>Columns to show</legend>
      {columns.map((column) => (
        <label key={column.id} className="check">
          <input type="checkbox" checked={!hidden.has(column.id)} onChange={(e) => toggle(column.id, e.target.checked)} /> {column.label}
        </label>
      ))}
      <label className="check">
        <input type="checkbox" checked={!options.hideTotals} onChange={(e) => update({ hideTotals: e.target.checked ? undefined : true })} /> Show totals
      </label>
    </fieldset>
  );
}
