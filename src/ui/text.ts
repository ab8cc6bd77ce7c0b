import { createContext, useContext } from 'react';

export interface LabelledAccount {
  code?: string | null;
  name: string;
}

// How an account is named everywhere: "4000 · Sales" while account codes
// are shown and the account has one, else just its name.
export function accountLabel(account: LabelledAccount, showCodes: boolean): string {
  return showCodes && account.code ? `${account.code} · ${account.name}` : account.name;
}

// Whether account codes are shown: the app's preferences provide it, so
// widgets follow the setting without reaching up into the app.
export const ShowAccountCodesContext = createContext(false);

export function useAccountLabel(): (account: LabelledAccount) => string {
  const showCodes = useContext(ShowAccountCodesContext);
  return (account) => accountLabel(account, showCodes);
}

export function initials(name: string): string {
  const words = name.trim().split(/\s+/).filter(Boolean);
  if (words.length === 0) return '';
  const first = words[0][0];
  const last = words.length > 1 ? words[words.length - 1][0] : '';
  return (first + last).toUpperCase();
}

export function withArticle(text: string): string {
  return /^[aeiou]/i.test(text.trim()) ? `an ${text}` : `a ${text}`;
}

export const ACCOUNT_SUBTYPE_SHORT: Readonly<Record<string, string>> = {
  bank: 'Bank',
  credit_card: 'Credit card',
  receivable: 'A/R',
  payable: 'A/P',
};

