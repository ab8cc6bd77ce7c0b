// Recurring transactions: the page and the dialogs that make or change one.
export { RecurringPage } from './RecurringPage';
export type { RecurringPageProps } from './RecurringPage';
export { RecurringDialog } from './RecurringDialog';
export type { RecurringSource } from './RecurringDialog';
export { MakeRecurringDialog } from './MakeRecurringDialog';
export { occurrenceActions } from './occurrenceActions';
export type { OccurrenceToast } from './occurrenceActions';
