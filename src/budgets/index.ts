// Budgets as the other areas use them.
export { budgetNamesUsing } from '../ledger';
export { BudgetsPage } from './BudgetsPage';
export { BudgetEditorPage } from './BudgetEditorPage';
export { BudgetVsActualPage } from './BudgetVsActualPage';
