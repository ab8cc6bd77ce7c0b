// The account shape the pickers work with. The account classes and the small
// tests below are the ledger's own words (one definition, in its vocabulary).
import type { AccountType } from '../../ledger/vocabulary';


export interface PickerAccount {
  id: number;
  code?: string | null;
  name: string;
  type: AccountType | string;
  subtype?: string | null;
  is_active?: number | boolean | null;
}

export const isActiveAccount = (a: PickerAccount) => a.is_active === undefined || a.is_active === null || Boolean(a.is_active);
