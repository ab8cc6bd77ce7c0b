// The frame every entry form shares: the form shell with its save menu,
// history, void and bank match, "what this entry does", the attachments
// panel, and saving with its message.
export { TransactionFormShell } from './TransactionFormShell';
export type { FormMessage, TransactionFormShellProps } from './TransactionFormShell';
export { EntryEffects } from './EntryEffects';
export type { EntryEffectsProps } from './EntryEffects';
export { RECURRING_SAVE_LABEL, RecurringFirstContext, SaveAndNewContext } from './formContexts';
export type { SaveAndNewState } from './formContexts';
export { useFormAttachments } from './formAttachments';
export type { FormAttachments, FormReading } from './formAttachments';
export { saveFormTransaction, useFormSave } from './formSave';
