// The transaction forms: the form page, and the payment, transfer and refund
// forms. The shell they share is src/formShell; its names are offered here
// too, for the form page's callers.
export {
  EntryEffects,
  RECURRING_SAVE_LABEL,
  RecurringFirstContext,
  SaveAndNewContext,
  TransactionFormShell,
  useFormAttachments,
  useFormSave,
} from '../formShell';
export type { FormAttachments, FormMessage, SaveAndNewState, TransactionFormShellProps } from '../formShell';
export { TransactionFormPage } from './TransactionFormPage';
export type { FormPageTarget, TransactionFormPageProps } from './TransactionFormPage';
export { VoidedTransactionView, voidNoun } from './VoidedTransactionView';
export { REFUND_ROLES } from './RefundForm';
export { PurchaseOrderFormPage } from './PurchaseOrderForm';
export type { PurchaseOrderFormProps } from './PurchaseOrderForm';
export { EstimateFormPage } from './EstimateFormPage';
export { NewServiceDialog } from './NewServiceDialog';
export type { EstimateFormPageProps } from './EstimateFormPage';
