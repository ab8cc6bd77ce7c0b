// The transaction forms: their shell, the form page, and the payment,
// transfer and refund forms.
export { TransactionFormShell } from './TransactionFormShell';
export type { FormMessage, TransactionFormShellProps } from './TransactionFormShell';
export { TransactionFormPage } from './TransactionFormPage';
export type { FormPageTarget, TransactionFormPageProps } from './TransactionFormPage';
export { VoidedTransactionView, voidNoun } from './VoidedTransactionView';
export { EntryEffects } from './EntryEffects';
export { RECURRING_SAVE_LABEL, RecurringFirstContext, SaveAndNewContext, withLineKey } from './formContexts';
export type { SaveAndNewState } from './formContexts';
export { useFormAttachments } from './formAttachments';
export { useFormSave } from './formSave';
export type { FormAttachments } from './formAttachments';
export { REFUND_ROLES } from './RefundForm';
export { PurchaseOrderFormPage } from './PurchaseOrderForm';
export type { PurchaseOrderFormProps } from './PurchaseOrderForm';
export { EstimateFormPage } from './EstimateFormPage';
export { NewServiceDialog } from './NewServiceDialog';
export type { EstimateFormPageProps } from './EstimateFormPage';
