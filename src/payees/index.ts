// Payees, customers and vendors: their pages, forms and dialogs, and the
// payee field of transaction forms.
export { PayeeField } from '../ui';
export type { PayeeFieldProps } from '../ui';
export { PayeesPage } from './PayeesPage';
export { CustomersVendorsPage } from './CustomersVendorsPage';
export type { CustomersVendorsPageProps } from './CustomersVendorsPage';
export { CustomerVendorForm } from './CustomerVendorForm';
export type { CustomerVendorFormProps } from './CustomerVendorForm';
export { PayeeRemovalDialog } from './PayeeRemovalDialog';
export type { PayeeRemovalDialogProps } from './PayeeRemovalDialog';
export { TermsSelect } from './TermsSelect';
export { PayeeNotesPanel } from './PayeeNotesPanel';
export { ROLE_TEXTS } from './roleTexts';
export type { PartyRole } from './roleTexts';
export { exportRows } from './exportCsv';
export { PartyPage } from './PartyPage';
export type { PartyPageProps } from './PartyPage';
