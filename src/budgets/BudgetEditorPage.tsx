// The budget editor: a grid of income and expense accounts by the twelve
// months of a fiscal year, with ways to fill it, saved whole through the
// back end's budget command.
import { useEffect, useMemo, useState } from 'react';
import { usePrefs } from '../companyData';
import { formatMoney, parseMoney, today } from '../format';
import { TransactionFormShell, type FormMessage } from '../formShell';
import { loadAccounts, type AccountRow } from '../ledger';
import { trackingChoices } from '../reports';
import { ReportActions } from '../output';
import { errorText } from '../shell';
import { ConfirmDialog, Dialog, MoreMenu, PageStatus, useAccountLabel, useQuery } from '../ui';
import { budgetFilters, deleteBudget, getBudget, listBudgets, monthlyActuals, saveBudget } from './budgetData';
import {
  actualsToGrid,
  addMonths,
  adjustByPercent,
  budgetCsv,
  budgetMonths,
  fiscalStartMonth,
  fiscalYearLabel,
  gridToLines,
  linesToGrid,
  monthShort,
  shiftYear,
  spreadYearly,
  type Grid,
} from './budgetModel';
import './budgets.css';

export interface BudgetEditorPageProps {
  id: number | null;
  onClose: (message?: string) => void;
  onVsActual: (id: number) => void;
}

type Cells = Map<number, string[]>;

const cellText = (cents: number) => (cents === 0 ? '' : formatMoney(cents, false));

const toCells = (grid: Grid): Cells => new Map([...grid].map(([id, amounts]) => [id, amounts.map(cellText)]));

// Percent text as people type it: "5", "-10", "5 %", "−3".
export function parsePercent(text: string): number | null {
  const cleaned = text.replace(/[%\s]/g, '').replace('−', '-');
  if (!/^[-+]?\d+(\.\d+)?$/.test(cleaned)) return null;
  return Number(cleaned);
}

const SECTIONS = [
  { id: 'income', title: 'Income', total: 'Total income', test: (a: AccountRow) => a.type === 'income' && !isOther(a) },
  { id: 'cogs', title: 'Cost of goods sold', total: 'Total cost of goods sold', test: (a: AccountRow) => a.type === 'expense' && Boolean(a.cost_of_sales) && !isOther(a) },
  { id: 'expenses', title: 'Expenses', total: 'Total expenses', test: (a: AccountRow) => a.type === 'expense' && !a.cost_of_sales && !isOther(a) },
  { id: 'other-income', title: 'Other income', total: 'Total other income', test: (a: AccountRow) => a.type === 'income' && isOther(a) },
  { id: 'other-expenses', title: 'Other expenses', total: 'Total other expenses', test: (a: AccountRow) => a.type === 'expense' && isOther(a) },
] as const;

function isOther(a: { detail?: string | null }) {
  return a.detail === 'other_income' || a.detail === 'other_expense';
}

const SIGN: Record<string, number> = { income: 1, cogs: -1, expenses: -1, 'other-income': 1, 'other-expenses': -1 };

const nameOrder = new Intl.Collator('en', { sensitivity: 'base', numeric: true });

type Filling = { kind: 'spread' | 'adjust'; accountId: number | null } | { kind: 'copy' } | { kind: 'clear' } | null;

export function BudgetEditorPage({ id, onClose, onVsActual }: BudgetEditorPageProps) {
  const { prefs } = usePrefs();
  const label = useAccountLabel();
  const loaded = useQuery(() => Promise.all([loadAccounts(), listBudgets(), trackingChoices(), id === null ? Promise.resolve(null) : getBudget(id)]), [id]);
  const [name, setName] = useState('');
  const [start, setStart] = useState('');
  const [scope, setScope] = useState('');
  const [cells, setCells] = useState<Cells>(new Map());
  const [hideEmpty, setHideEmpty] = useState(false);
  const [message, setMessage] = useState<FormMessage | null>(null);
  const [saving, setSaving] = useState(false);
  const [filling, setFilling] = useState<Filling>(null);
  const [fillText, setFillText] = useState('');
  const [fillError, setFillError] = useState<string | null>(null);
  const [copyFrom, setCopyFrom] = useState<number | null>(null);
  const [busy, setBusy] = useState(false);
  // Changes once the loaded budget fills the fields: what counts as unsaved starts there.
  const [filled, setFilled] = useState(0);

  const currentStart = useMemo(() => {
    const day = today();
    // With a January year, from October on a new budget plans next year.
    if (prefs.fiscalStartMonth === 1 && Number(day.slice(5, 7)) >= 10) return `${Number(day.slice(0, 4)) + 1}-01`;
    return fiscalStartMonth(day, prefs.fiscalStartMonth);
  }, [prefs.fiscalStartMonth]);
  const defaultName = (s: string) => `${fiscalYearLabel(s)} Plan`;

  useEffect(() => {
    if (loaded.status !== 'ok') return;
    const budget = loaded.data[3];
    const s = budget?.start_month ?? currentStart;
    setStart(s);
    setName(budget?.name ?? defaultName(s));
    setScope(budget?.project_id != null ? `p${budget.project_id}` : budget?.option_id != null ? `o${budget.option_id}` : '');
    setCells(toCells(linesToGrid(s, budget?.lines ?? [])));
    setFilled((n) => n + 1);
  }, [loaded.status]);

  if (loaded.status !== 'ok') return <PageStatus state={loaded} />;
  const [accounts, budgets, choices, budget] = loaded.data;
  if (id !== null && !budget) return <p className="empty-state">That budget no longer exists.</p>;

  const months = start ? budgetMonths(start) : [];
  const amountsOf = (accountId: number) => (cells.get(accountId) ?? []).map((t) => (t.trim() ? (parseMoney(t) ?? 0) : 0));
  const hasAmounts = (accountId: number) => (cells.get(accountId) ?? []).some((t) => t.trim() !== '');
  const rowsOf = (test: (a: AccountRow) => boolean) =>
    accounts
      .filter((a) => test(a) && (hideEmpty ? hasAmounts(a.id) : a.is_active || hasAmounts(a.id)))
      .sort((x, y) => nameOrder.compare(x.name, y.name));
  const sumOf = (rows: AccountRow[]) => Array.from({ length: 12 }, (_, m) => rows.reduce((s, a) => s + (amountsOf(a.id)[m] ?? 0), 0));
  const sections = SECTIONS.map((section) => {
    const rows = rowsOf(section.test);
    return { ...section, rows, totals: sumOf(rowsOf(section.test)) };
  });
  const net = Array.from({ length: 12 }, (_, m) => sections.reduce((s, sec) => s + SIGN[sec.id] * sec.totals[m], 0));
  const options = [
    ...choices.project.map((p) => ({ value: `p${p.id}`, label: p.name, group: 'Projects' })),
    ...choices.track1.map((o) => ({ value: `o${o.id}`, label: o.name, group: choices.names.track1 ?? 'Category' })),
    ...choices.track2.map((o) => ({ value: `o${o.id}`, label: o.name, group: choices.names.track2 ?? 'Category' })),
  ];
  const setGrid = (grid: Grid) => setCells(toCells(grid));
  const currentGrid = (): Grid => new Map([...cells.keys()].map((accountId) => [accountId, amountsOf(accountId)]));
  const setRow = (accountId: number, amounts: number[]) => setCells(new Map(cells).set(accountId, amounts.map(cellText)));
  const snapshot = JSON.stringify([name, start, scope, [...cells].filter(([, t]) => t.some((c) => c.trim())).map(([k, t]) => [k, t.map((c) => c.trim())])]);

  const years = [...new Set([-2, -1, 0, 1, 2].map((n) => addMonths(currentStart, n * 12)).concat(budget?.start_month ?? []))].sort();
  const changeYear = (next: string) => {
    const lines = shiftYear(gridToLines(start, currentGrid()), start, next);
    if (name.trim() === defaultName(start) || name.trim() === '') setName(defaultName(next));
    setStart(next);
    setGrid(linesToGrid(next, lines));
  };

  const fillFromLastYear = async () => {
    setBusy(true);
    try {
      const scopeRow = { project_id: scope.startsWith('p') ? Number(scope.slice(1)) : null, option_id: scope.startsWith('o') ? Number(scope.slice(1)) : null };
      const lastStart = addMonths(start, -12);
      const rows = await monthlyActuals(lastStart, prefs.reportBasis, await budgetFilters(scopeRow));
      const yearLabel = fiscalYearLabel(lastStart);
      if (rows.length === 0) {
        const scoped = scopeRow.project_id !== null || scopeRow.option_id !== null;
        setMessage({ kind: 'error', text: `Nothing was booked in ${yearLabel}${scoped ? " for this budget's project or option" : ''}, so there's nothing to fill from.` });
      } else {
        setGrid(linesToGrid(start, shiftYear(gridToLines(lastStart, actualsToGrid(lastStart, rows)), lastStart, start)));
        setMessage({ kind: 'ok', text: `Filled from ${yearLabel}'s actuals.` });
      }
    } catch (e) {
      setMessage({ kind: 'error', text: `Couldn't fill: ${errorText(e)}` });
    } finally {
      setBusy(false);
    }
  };

  const applyFill = async () => {
    if (!filling) return;
    if (filling.kind === 'copy') {
      const other = copyFrom === null ? null : await getBudget(copyFrom);
      if (other) {
        setGrid(linesToGrid(start, shiftYear(other.lines, other.start_month, start)));
        setMessage({ kind: 'ok', text: `Copied “${other.name}”.` });
      }
    } else if (filling.kind === 'clear') {
      setCells(new Map());
      setMessage({ kind: 'ok', text: 'Cleared every amount. Nothing changes until you save.' });
    } else if (filling.kind === 'spread' && filling.accountId !== null) {
      const amount = parseMoney(fillText);
      if (amount === null) return setFillError('Enter an amount.');
      setRow(filling.accountId, spreadYearly(amount));
    } else {
      const percent = parsePercent(fillText);
      if (percent === null) return setFillError('Enter a percent, like 5 or -10.');
      const targets = filling.accountId === null ? [...cells.keys()].filter(hasAmounts) : [filling.accountId];
      const next = new Map(cells);
      for (const accountId of targets) next.set(accountId, adjustByPercent(amountsOf(accountId), percent).map(cellText));
      setCells(next);
      setMessage({ kind: 'ok', text: `${percent >= 0 ? 'Raised' : 'Lowered'} ${filling.accountId === null ? 'every amount' : 'the row'} by ${Math.abs(percent)}%.` });
    }
    setFilling(null);
  };

  const openFill = (fill: Filling) => {
    setFillText('');
    setFillError(null);
    if (fill?.kind === 'adjust' && fill.accountId === null && ![...cells.keys()].some(hasAmounts)) {
      setMessage({ kind: 'error', text: 'There are no amounts to adjust yet.' });
      return;
    }
    setFilling(fill);
  };

  const submit = async (): Promise<boolean> => {
    if (!name.trim()) {
      setMessage({ kind: 'error', text: 'Name the budget, like 2027 Plan.' });
      return false;
    }
    for (const texts of cells.values()) {
      const bad = texts.find((t) => t.trim() !== '' && parseMoney(t) === null);
      if (bad !== undefined) {
        setMessage({ kind: 'error', text: `“${bad.trim()}” isn't an amount.` });
        return false;
      }
    }
    setSaving(true);
    try {
      await saveBudget(id, {
        name: name.trim(),
        startMonth: start,
        ...(scope.startsWith('p') ? { projectId: Number(scope.slice(1)) } : {}),
        ...(scope.startsWith('o') ? { optionId: Number(scope.slice(1)) } : {}),
        lines: gridToLines(start, currentGrid()),
      });
      onClose(`${id === null ? 'Added' : 'Saved'} ${name.trim()}.`);
      return true;
    } catch (e) {
      setMessage({ kind: 'error', text: `Not saved: ${errorText(e)}` });
      return false;
    } finally {
      setSaving(false);
    }
  };

  const others = budgets.filter((b) => b.id !== id);
  const fillTitle =
    filling?.kind === 'spread'
      ? `Spread a yearly amount: ${accounts.find((a) => a.id === filling.accountId)?.name ?? ''}`
      : filling?.kind === 'adjust'
        ? filling.accountId === null
          ? 'Adjust all by %'
          : `Adjust ${accounts.find((a) => a.id === filling.accountId)?.name ?? ''}`
        : 'Copy a budget';

  return (
    <TransactionFormShell
      title={budget?.name ?? 'New budget'}
      editingId={id}
      noun="budget"
      submitLabel="Save budget"
      saving={saving}
      message={message}
      onSubmit={submit}
      onCancel={() => onClose()}
      onDelete={
        id === null
          ? undefined
          : async () => {
              await deleteBudget(id);
              onClose(`Deleted ${budget?.name ?? name}.`);
            }
      }
      deleteNote="This permanently removes the budget. Your books aren't changed. This can't be undone."
      history={false}
      snapshot={snapshot}
      resetKey={filled}
      headerActions={
        <>
          {id !== null && (
            <button type="button" className="secondary" onClick={() => onVsActual(id)}>
              Budget vs. Actual
            </button>
          )}
          <ReportActions
            name="Budget"
            title={name.trim() || defaultName(start || currentStart)}
            period={fiscalYearLabel(start || currentStart)}
            when={fiscalYearLabel(start || currentStart)}
            landscape
            rows={budgetCsv(
              months,
              sections.map((section) => ({ ...section, rows: section.rows.map((a) => ({ label: label(a), amounts: amountsOf(a.id) })) })),
              net,
            )}
          />
        </>
      }
    >
      <div className="budget-fields field-row">
        <label className="field">
          <span>Name</span>
          <input type="text" value={name} placeholder={defaultName(start || currentStart)} onChange={(e) => setName(e.target.value)} />
        </label>
        <label className="field">
          <span>Fiscal year</span>
          <select value={start} onChange={(e) => changeYear(e.target.value)}>
            {years.map((y) => (
              <option key={y} value={y}>
                {fiscalYearLabel(y)}
              </option>
            ))}
          </select>
        </label>
        {options.length > 0 && (
          <label className="field">
            <span>For</span>
            <select value={scope} onChange={(e) => setScope(e.target.value)}>
              <option value="">Whole company</option>
              {[...new Set(options.map((o) => o.group))].map((group) => (
                <optgroup key={group} label={group}>
                  {options
                    .filter((o) => o.group === group)
                    .map((o) => (
                      <option key={o.value} value={o.value}>
                        {o.label}
                      </option>
                    ))}
                </optgroup>
              ))}
            </select>
          </label>
        )}
        <MoreMenu
          label={busy ? 'Filling…' : 'Fill'}
          items={[
            { label: 'Fill from last year', onSelect: () => void fillFromLastYear() },
            ...(others.length > 0 ? [{ label: 'Copy a budget…', onSelect: () => { setCopyFrom(others[0].id); setFilling({ kind: 'copy' }); } }] : []),
            { label: 'Adjust all by %…', onSelect: () => openFill({ kind: 'adjust', accountId: null }) },
            { label: 'Clear all amounts…', onSelect: () => setFilling({ kind: 'clear' }), danger: true },
          ]}
        />
        <label className="check">
          <input type="checkbox" checked={hideEmpty} onChange={(e) => setHideEmpty(e.target.checked)} /> Hide empty rows
        </label>
      </div>
      <div className="budget-grid-wrap">
        <table className="report-table budget-grid">
          <thead>
            <tr>
              <th>Account</th>
              {months.map((month, i) => (
                <th key={month} className="amount-cell">
                  {i === 0 || month.endsWith('-01') ? `${monthShort(month)} ${month.slice(0, 4)}` : monthShort(month)}
                </th>
              ))}
              <th className="amount-cell">Total</th>
              <th />
            </tr>
          </thead>
          {sections
            .filter((section) => section.rows.length > 0 || section.totals.some((t) => t !== 0))
            .map((section) => (
              <tbody key={section.id}>
                <tr className="section-title">
                  <td colSpan={15}>{section.title}</td>
                </tr>
                {section.rows.map((account) => {
                  const texts = cells.get(account.id) ?? Array.from({ length: 12 }, () => '');
                  const total = amountsOf(account.id).reduce((s, a) => s + a, 0);
                  return (
                    <tr key={account.id}>
                      <td>
                        {label(account)}
                        {!account.is_active && <span className="muted"> (inactive)</span>}
                      </td>
                      {months.map((month, m) => (
                        <td key={month} className="amount-cell">
                          <input
                            className="budget-cell"
                            aria-label={`${account.name}, ${monthShort(month)} ${month.slice(0, 4)}`}
                            value={texts[m] ?? ''}
                            onChange={(e) => setCells(new Map(cells).set(account.id, texts.map((t, j) => (j === m ? e.target.value : t))))}
                            onBlur={(e) => {
                              const cents = parseMoney(e.target.value);
                              if (cents !== null) setCells(new Map(cells).set(account.id, texts.map((t, j) => (j === m ? cellText(cents) : t))));
                            }}
                          />
                        </td>
                      ))}
                      <td className="amount-cell">{total === 0 ? '—' : formatMoney(total)}</td>
                      <td>
                        <MoreMenu
                          label={`More for ${account.name}`}
                          items={[
                            { label: 'Spread a yearly amount…', onSelect: () => openFill({ kind: 'spread', accountId: account.id }) },
                            { label: 'Adjust by %…', onSelect: () => openFill({ kind: 'adjust', accountId: account.id }) },
                            { label: 'Copy first month across', onSelect: () => setRow(account.id, Array.from({ length: 12 }, () => amountsOf(account.id)[0] ?? 0)) },
                            { label: 'Clear row', onSelect: () => setRow(account.id, Array.from({ length: 12 }, () => 0)) },
                          ]}
                        />
                      </td>
                    </tr>
                  );
                })}
                <tr className="total-row">
                  <td>{section.total}</td>
                  {section.totals.map((t, m) => (
                    <td key={m} className="amount-cell">
                      {formatMoney(t)}
                    </td>
                  ))}
                  <td className="amount-cell">{formatMoney(section.totals.reduce((s, t) => s + t, 0))}</td>
                  <td />
                </tr>
              </tbody>
            ))}
          <tfoot>
            <tr>
              <td>Net income</td>
              {net.map((n, m) => (
                <td key={m} className="amount-cell">
                  {formatMoney(n)}
                </td>
              ))}
              <td className="amount-cell">{formatMoney(net.reduce((s, n) => s + n, 0))}</td>
              <td />
            </tr>
          </tfoot>
        </table>
      </div>
      <ConfirmDialog
        open={filling?.kind === 'clear'}
        title="Clear all amounts?"
        body="Every amount in this budget is cleared. Nothing changes until you save."
        confirmLabel="Clear"
        danger
        onConfirm={() => void applyFill()}
        onCancel={() => setFilling(null)}
      />
      <Dialog open={filling !== null && filling.kind !== 'clear'} onClose={() => setFilling(null)}>
        <h2>{fillTitle}</h2>
        {filling?.kind === 'copy' ? (
          <>
            <label className="field">
              <span>Budget</span>
              <select value={copyFrom ?? ''} onChange={(e) => setCopyFrom(Number(e.target.value))}>
                {others.map((b) => (
                  <option key={b.id} value={b.id}>
                    {`${b.name} · ${fiscalYearLabel(b.start_month)}`}
                  </option>
                ))}
              </select>
            </label>
            <p className="muted">Its amounts replace this one's, month for month.</p>
          </>
        ) : (
          <label className="field">
            <span>{filling?.kind === 'spread' ? 'For the year' : 'Percent (5 = 5% more, -10 = 10% less)'}</span>
            <input type="text" value={fillText} data-autofocus onChange={(e) => setFillText(e.target.value)} />
          </label>
        )}
        {fillError && (
          <p className="form-error" role="alert">
            {fillError}
          </p>
        )}
        <div className="form-actions">
          <button type="button" className="secondary" onClick={() => setFilling(null)}>
            Cancel
          </button>
          <span className="spacer" />
          <button type="button" className="primary" onClick={() => void applyFill()}>
            {filling?.kind === 'spread' ? 'Spread' : filling?.kind === 'copy' ? 'Copy' : 'Adjust'}
          </button>
        </div>
      </Dialog>
    </TransactionFormShell>
  );
}
