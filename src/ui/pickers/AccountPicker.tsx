import { createContext, useContext, useState } from 'react';
import { useAccountLabel } from '../text';
import { ComboBox, type ComboOption } from './ComboBox';
import { ACCOUNT_CLASSES, CLASS_LABELS, isBankOrCard, type AccountType } from '../../ledger/vocabulary';
import { isActiveAccount, type PickerAccount } from './accounts';

export const TRANSFER_GROUP = 'Transfer to or from another account';

export interface NewAccountRequest {
  name: string;
  preset: { type: string; subtype: string | null; detail: string | null };
  bankOnly: boolean;
}

// Opens the account editor for a new account and answers the saved account
// (read back from the books), or null when the user cancelled. The ledger
// provides it; without one the picker offers no "Add account" row.
export type AccountCreator = (request: NewAccountRequest) => Promise<PickerAccount | null>;

export const AccountCreatorContext = createContext<AccountCreator | null>(null);

export interface AccountPickerProps {
  accounts: readonly PickerAccount[];
  value: number | null | undefined;
  onChange: (id: number) => void;
  filter?: (account: PickerAccount) => boolean;
  typeOrder?: readonly AccountType[];
  placeholder?: string;
  ariaLabel?: string;
  allowCreate?: boolean | 'bank';
  transfers?: boolean;
  autoFocus?: boolean;
  // See ComboBox: false for a report's filter.
  openOnFocus?: boolean;
  // Called when the user empties the field, for a chooser whose empty state
  // means something (a report's "All accounts"); without it the choice stays.
  onClear?: () => void;
}

// Builds the picker's options: class groups in typeOrder and, with
// transfers, the bank and card accounts in a group of their own right after
// the first class.
export function accountOptions(
  accounts: readonly PickerAccount[],
  value: number | null | undefined,
  label: (account: PickerAccount) => string,
  filter: (account: PickerAccount) => boolean,
  typeOrder: readonly AccountType[],
  transfers: boolean,
): ComboOption[] {
  const offered = accounts.filter((a) => a.id === value || (isActiveAccount(a) && filter(a)));
  const groups = typeOrder.map((type) => ({
    label: CLASS_LABELS[type],
    options: offered
      .filter((a) => a.type === type && !(transfers && isBankOrCard(a)))
      .map((a): ComboOption => ({ id: a.id, name: label(a), group: CLASS_LABELS[type] })),
  }));
  if (transfers) {
    const transferOptions = typeOrder
      .flatMap((type) => offered.filter((a) => a.type === type && isBankOrCard(a)))
      .map((a): ComboOption => ({ id: a.id, name: `Transfer: ${label(a)}`, group: TRANSFER_GROUP }));
    groups.splice(1, 0, { label: TRANSFER_GROUP, options: transferOptions });
  }
  return groups.flatMap((g) => g.options);
}

export function AccountPicker({
  accounts,
  value,
  onChange,
  filter = () => true,
  typeOrder = ACCOUNT_CLASSES,
  placeholder = 'Choose account…',
  ariaLabel,
  allowCreate = true,
  transfers = false,
  autoFocus,
  openOnFocus,
  onClear,
}: AccountPickerProps) {
  const label = useAccountLabel();
  const createAccount = useContext(AccountCreatorContext);
  const [created, setCreated] = useState<PickerAccount[]>([]);
  const all = [...accounts, ...created.filter((c) => !accounts.some((a) => a.id === c.id))];
  const options = accountOptions(all, value, label, filter, typeOrder, transfers);
  const bankMode = allowCreate === 'bank';

  const onCreate =
    allowCreate && createAccount
      ? async (name: string) => {
          const preset = bankMode
            ? { type: 'asset', subtype: 'bank', detail: 'checking' }
            : { type: typeOrder[0] ?? 'asset', subtype: null, detail: null };
          const account = await createAccount({ name, preset, bankOnly: bankMode });
          if (!account) return;
          setCreated((list) => [...list, account]);
          onChange(account.id);
        }
      : undefined;

  return (
    <ComboBox
      options={options}
      selectedId={value ?? null}
      onSelect={(id) => {
        if (typeof id === 'number') onChange(id);
        else if (id === null) onClear?.();
      }}
      onCreate={onCreate}
      createLabel="Add account"
      createWhenEmpty={bankMode}
      placeholder={bankMode && options.length === 0 ? 'Add a bank, card, or cash account…' : placeholder}
      ariaLabel={ariaLabel}
      autoFocus={autoFocus}
      openOnFocus={openOnFocus}
    />
  );
}
