import { useMemo, useState } from 'react';
import { ReportActions } from '../output';
import { PageStatus, PinButton, useQuery } from '../ui';
import { ChangeList } from './ChangeList';
import { groupChanges, type ChangeSet } from './groupChanges';
import { AUDIT_ROW_LIMIT, loadAuditNames, loadAuditRows } from './load';
import { AUDIT_CATEGORIES, AUDIT_PERIODS, periodStart, type AuditCategory, type AuditPeriod } from './periods';
import { auditReportRows } from './reportRows';
import './audit.css';

const LIST_STEP = 100;

export function matchesFilter(set: ChangeSet, category: AuditCategory, search: string): boolean {
  if (category !== 'all' && set.category !== category) return false;
  const text = search.trim().toLowerCase();
  if (text === '') return true;
  return set.title.toLowerCase().includes(text) || set.details.some((line) => line.toLowerCase().includes(text));
}

// Every change to the books, newest first, as recorded by the database.
export function AuditLogPage({ onOpenTransaction }: { onOpenTransaction?: (id: number) => void }) {
  const [period, setPeriod] = useState<AuditPeriod>('30d');
  const [category, setCategory] = useState<AuditCategory>('all');
  const [search, setSearch] = useState('');
  const [limit, setLimit] = useState(AUDIT_ROW_LIMIT);
  const [listed, setListed] = useState(LIST_STEP);

  const state = useQuery(async () => {
    const [rows, names] = await Promise.all([loadAuditRows({ fromIso: periodStart(period), limit }), loadAuditNames()]);
    return { sets: groupChanges(rows, names).reverse(), names, more: rows.length === limit };
  }, [period, limit]);

  const shown = useMemo(
    () => (state.data ? state.data.sets.filter((set) => matchesFilter(set, category, search)) : []),
    [state.data, category, search],
  );
  const names = state.data?.names;
  const periodLabel = AUDIT_PERIODS.find((p) => p.id === period)?.label ?? '';
  const reportRows = useMemo(() => auditReportRows(shown), [shown]);

  return (
    <div className="audit-page">
      <div className="page-header">
        <h1 className="page-title">Audit log</h1>
        <PinButton />
        {state.data && (
          <span className="audit-count muted">
            {state.data.sets.length}
            {state.data.more ? '+' : ''} changes
          </span>
        )}
        {state.data && <ReportActions name="Audit log" period={periodLabel} when={periodLabel} rows={reportRows} />}
      </div>
      <p className="muted no-print">Every change to your books is recorded automatically with before and after values. The log can't be edited or deleted.</p>
      <div className="audit-controls">
        <label className="field">
          <span>Period</span>
          <select
            value={period}
            onChange={(e) => {
              setPeriod(e.target.value as AuditPeriod);
              setLimit(AUDIT_ROW_LIMIT);
              setListed(LIST_STEP);
            }}
          >
            {AUDIT_PERIODS.map((p) => (
              <option key={p.id} value={p.id}>
                {p.label}
              </option>
            ))}
          </select>
        </label>
        <label className="field">
          <span>Show</span>
          <select value={category} onChange={(e) => setCategory(e.target.value as AuditCategory)}>
            {AUDIT_CATEGORIES.map((c) => (
              <option key={c.id} value={c.id}>
                {c.label}
              </option>
            ))}
          </select>
        </label>
        <label className="field audit-search">
          <span>Search</span>
          <input
            type="search"
            value={search}
            placeholder="Name, amount, field…"
            onChange={(e) => {
              setSearch(e.target.value);
              setListed(LIST_STEP);
            }}
          />
        </label>
      </div>
      <PageStatus state={state} />
      {state.data && (
        <>
          <ChangeList
            sets={shown.slice(0, listed)}
            canOpen={(id) => Boolean(names?.transactions.has(id))}
            onOpenTransaction={onOpenTransaction}
          />
          {shown.length > listed ? (
            <button type="button" className="secondary audit-more" onClick={() => setListed((n) => n + LIST_STEP)}>
              Show {Math.min(LIST_STEP, shown.length - listed)} more
            </button>
          ) : (
            state.data.more && (
              <button type="button" className="secondary audit-more" onClick={() => setLimit((n) => n + AUDIT_ROW_LIMIT)}>
                Load older changes
              </button>
            )
          )}
        </>
      )}
    </div>
  );
}
