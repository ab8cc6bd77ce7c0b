// Payees, customers and vendors: their pages, forms and dialogs, and the
// payee field of transaction forms.
export { PayeeField } from './PayeeField';
export type { PayeeFieldProps } from './PayeeField';
