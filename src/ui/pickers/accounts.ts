// Account classes and the small tests the pickers filter with.

export type AccountType = 'asset' | 'liability' | 'equity' | 'income' | 'expense';

export const ACCOUNT_CLASSES: readonly AccountType[] = ['asset', 'liability', 'equity', 'income', 'expense'];

export const CLASS_LABELS: Readonly<Record<AccountType, string>> = {
  asset: 'Assets',
  liability: 'Liabilities',
  equity: 'Equity',
  income: 'Income',
  expense: 'Expenses',
};

export interface PickerAccount {
  id: number;
  code?: string | null;
  name: string;
  type: AccountType | string;
  subtype?: string | null;
  is_active?: number | boolean | null;
}

export const isBankOrCard = (a: { subtype?: string | null }) => a.subtype === 'bank' || a.subtype === 'credit_card';
export const isBalanceSheetType = (a: { type: string }) =>
  a.type === 'asset' || a.type === 'liability' || a.type === 'equity';
export const isReceivableOrPayable = (a: { subtype?: string | null }) =>
  a.subtype === 'receivable' || a.subtype === 'payable';

export const isActiveAccount = (a: PickerAccount) => a.is_active === undefined || a.is_active === null || Boolean(a.is_active);
