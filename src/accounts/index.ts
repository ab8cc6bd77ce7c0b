// The chart of accounts and the account editor.
export { AccountEditor } from './AccountEditor';
export type { AccountEditorProps, AccountPreset } from './AccountEditor';
export { ChartOfAccountsPage } from './ChartOfAccountsPage';
export type { ChartOfAccountsPageProps } from './ChartOfAccountsPage';
export { AccountCreatorProvider } from './AccountCreatorProvider';
