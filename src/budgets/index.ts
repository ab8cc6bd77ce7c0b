// Budgets as the other areas use them.
export { budgetNamesUsing } from './budgetNames';
