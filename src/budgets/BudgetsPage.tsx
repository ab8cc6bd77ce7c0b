// The list of budgets, each with its year, scope and planned totals.
import { useState } from 'react';
import { errorText } from '../shell';
import { formatMoney } from '../format';
import { trackingChoices } from '../reports';
import { ConfirmDialog, MoreMenu, PageStatus, PinButton, Toast, useQuery } from '../ui';
import { budgetSummaries, deleteBudget, scopeLabel, type BudgetSummary } from './budgetData';
import { fiscalYearLabel } from './budgetModel';
import { ImportBudgetDialog } from './ImportBudgetDialog';
import './budgets.css';

export interface BudgetsPageProps {
  onOpen: (id: number | null) => void;
  onVsActual: (id: number | null) => void;
}

// The help pane, opened at the guide to budgets.
function openBudgetsGuide() {
  window.dispatchEvent(new CustomEvent('wendrosil:help', { detail: { guide: 'budgets' } }));
}

export function BudgetsPage({ onOpen, onVsActual }: BudgetsPageProps) {
  const [reload, setReload] = useState(0);
  const [deleting, setDeleting] = useState<BudgetSummary | null>(null);
  const [importing, setImporting] = useState(false);
  const [message, setMessage] = useState<{ text: string; error: boolean } | null>(null);
  const state = useQuery(() => Promise.all([budgetSummaries(), trackingChoices()]), [reload], true);
  const budgets = state.data?.[0] ?? [];

  const remove = async (budget: BudgetSummary) => {
    try {
      await deleteBudget(budget.id);
      setMessage({ text: `Deleted ${budget.name}.`, error: false });
      setReload((n) => n + 1);
    } catch (e) {
      setMessage({ text: errorText(e), error: true });
    }
    setDeleting(null);
  };

  return (
    <div className="budgets-page">
      <div className="page-header">
        <h1 className="page-title">Budgets</h1>
        <PinButton />
        <span className="spacer" />
        {budgets.length > 0 && (
          <button type="button" className="secondary" onClick={() => onVsActual(null)}>
            Budget vs. Actual
          </button>
        )}
        <button type="button" className="secondary" onClick={() => setImporting(true)}>
          Import
        </button>
        <button type="button" className="primary" onClick={() => onOpen(null)}>
          New budget
        </button>
      </div>
      {message && <Toast message={message.text} error={message.error} onDismiss={() => setMessage(null)} />}
      <PageStatus state={state} />
      {state.status === 'ok' && budgets.length === 0 && (
        <p className="empty-state">
          No budgets yet. Plan each month's income and expenses, then compare with what happened.{' '}
          <button type="button" className="link-button" onClick={openBudgetsGuide}>
            About budgets
          </button>
        </p>
      )}
      {budgets.length > 0 && (
        <div className="card">
          <table className="report-table budgets-list">
            <thead>
              <tr>
                <th>Name</th>
                <th>Year</th>
                <th>For</th>
                <th className="amount-cell">Income</th>
                <th className="amount-cell">Expenses</th>
                <th className="amount-cell">Net income</th>
                <th />
              </tr>
            </thead>
            <tbody>
              {budgets.map((budget) => (
                <tr key={budget.id} className="clickable" onClick={() => onOpen(budget.id)}>
                  <td>{budget.name}</td>
                  <td>{fiscalYearLabel(budget.start_month)}</td>
                  <td>{scopeLabel(budget, state.data?.[1])}</td>
                  <td className="amount-cell">{formatMoney(budget.income)}</td>
                  <td className="amount-cell">{formatMoney(budget.expenses)}</td>
                  <td className="amount-cell">{formatMoney(budget.income - budget.expenses)}</td>
                  <td onClick={(e) => e.stopPropagation()}>
                    <MoreMenu
                      label={`More for ${budget.name}`}
                      items={[
                        { label: 'Budget vs. Actual', onSelect: () => onVsActual(budget.id) },
                        { label: 'Open', onSelect: () => onOpen(budget.id) },
                        { label: 'Delete', onSelect: () => setDeleting(budget), danger: true },
                      ]}
                    />
                  </td>
                </tr>
              ))}
            </tbody>
          </table>
        </div>
      )}
      <ConfirmDialog
        open={deleting !== null}
        title="Delete this budget?"
        body={`“${deleting?.name ?? ''}” is removed. Your books aren't changed. This can't be undone.`}
        confirmLabel="Delete"
        danger
        onConfirm={() => deleting && void remove(deleting)}
        onCancel={() => setDeleting(null)}
      />
      <ImportBudgetDialog
        open={importing}
        onClose={() => setImporting(false)}
        onImported={(id, name) => {
          setImporting(false);
          setMessage({ text: `Imported ${name}.`, error: false });
          onOpen(id);
        }}
      />
    </div>
  );
}
