// Budgets are read with SQL and written only by the back end's two budget
// commands.
import { selectRow, selectRows as select, type SqlValue } from '../db';
import { ledgerLinesSql, tagFilterConditions, type Basis, type TagFilters, type TrackingChoices } from '../reports';
import { invoke } from '../shell';
import { addMonths, type BudgetLine } from './budgetModel';

export interface BudgetRow {
  id: number;
  name: string;
  start_month: string;
  project_id: number | null;
  option_id: number | null;
}

export interface BudgetSummary extends BudgetRow {
  income: number;
  expenses: number;
}

const LIST_ORDER = 'ORDER BY b.start_month DESC, b.name COLLATE NOCASE';

export function listBudgets(): Promise<BudgetRow[]> {
  return select<BudgetRow>(`SELECT b.id, b.name, b.start_month, b.project_id, b.option_id FROM budgets b ${LIST_ORDER}`);
}

export function budgetSummaries(): Promise<BudgetSummary[]> {
  return select<BudgetSummary>(
    `SELECT b.id, b.name, b.start_month, b.project_id, b.option_id,
            COALESCE((SELECT SUM(l.amount) FROM budget_lines l JOIN accounts a ON a.id = l.account_id WHERE l.budget_id = b.id AND a.type = 'income'), 0) AS income,
            COALESCE((SELECT SUM(l.amount) FROM budget_lines l JOIN accounts a ON a.id = l.account_id WHERE l.budget_id = b.id AND a.type = 'expense'), 0) AS expenses
       FROM budgets b ${LIST_ORDER}`,
  );
}

export async function getBudget(id: number): Promise<(BudgetRow & { lines: BudgetLine[] }) | null> {
  const budget = await selectRow<BudgetRow>('SELECT id, name, start_month, project_id, option_id FROM budgets WHERE id = $1', [id]);
  if (!budget) return null;
  const lines = await select<BudgetLine>('SELECT account_id AS accountId, month, amount FROM budget_lines WHERE budget_id = $1 ORDER BY id', [id]);
  return { ...budget, lines };
}

// The ledger-line filter of a budget's scope: its project, or its option in
// the tracking field of the option's category.
export async function budgetFilters(budget: Pick<BudgetRow, 'project_id' | 'option_id'>): Promise<TagFilters> {
  if (budget.project_id !== null) return { project_id: budget.project_id };
  if (budget.option_id === null) return {};
  const row = await selectRow<{ position: number }>(
    'SELECT c.position FROM tracking_options o JOIN tracking_categories c ON c.id = o.category_id WHERE o.id = $1',
    [budget.option_id],
  );
  return row?.position === 2 ? { track2_id: budget.option_id } : { track1_id: budget.option_id };
}

export interface MonthlyActual {
  account_id: number;
  type: string;
  month: string;
  balance: number;
}

// Per income or expense account and month of the year from `start`, the
// sum of its ledger lines within the scope.
export function monthlyActuals(start: string, basis: Basis, filters: TagFilters): Promise<MonthlyActual[]> {
  const params: SqlValue[] = [`${start}-01`, `${addMonths(start, 12)}-01`];
  const conditions = tagFilterConditions(filters, params);
  return select<MonthlyActual>(
    `SELECT l.account_id, a.type, substr(l.date, 1, 7) AS month, SUM(l.amount) AS balance
       FROM ${ledgerLinesSql(basis)} l JOIN accounts a ON a.id = l.account_id
      WHERE l.date >= $1 AND l.date < $2 AND a.type IN ('income', 'expense')
        ${conditions.map((c) => `AND ${c}`).join(' ')}
      GROUP BY l.account_id, month`,
    params,
  );
}

export interface BudgetInput {
  name: string;
  startMonth: string;
  projectId?: number;
  optionId?: number;
  lines: BudgetLine[];
}

export function saveBudget(id: number | null, budget: BudgetInput): Promise<number> {
  return invoke<number>('save_budget', { id, budget: { ...budget } });
}

export function deleteBudget(id: number): Promise<void> {
  return invoke<void>('delete_budget', { id });
}

export function scopeLabel(budget: Pick<BudgetRow, 'project_id' | 'option_id'>, choices: TrackingChoices | undefined): string {
  if (budget.project_id !== null) return choices?.project.find((p) => p.id === budget.project_id)?.name ?? 'A project';
  if (budget.option_id !== null) {
    const option = [...(choices?.track1 ?? []), ...(choices?.track2 ?? [])].find((o) => o.id === budget.option_id);
    return option?.name ?? 'A category option';
  }
  return 'Whole company';
}
