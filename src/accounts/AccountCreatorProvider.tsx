import { useCallback, useState, type ReactNode } from 'react';
import { loadAccount, loadAccounts, type AccountRow } from '../ledger';
import { AccountCreatorContext, type NewAccountRequest, type PickerAccount } from '../ui';
import { AccountEditor } from './AccountEditor';

interface Pending {
  request: NewAccountRequest;
  accounts: AccountRow[];
  resolve: (account: PickerAccount | null) => void;
}

// Lets every account picker add an account: "Add account" opens the account
// editor, and the picker gets the saved account back.
export function AccountCreatorProvider({ children }: { children: ReactNode }) {
  const [pending, setPending] = useState<Pending | null>(null);
  const create = useCallback(
    async (request: NewAccountRequest) => {
      const accounts = await loadAccounts();
      return new Promise<PickerAccount | null>((resolve) => setPending({ request, accounts, resolve }));
    },
    [],
  );
  const close = async (newId?: number) => {
    if (!pending) return;
    setPending(null);
    pending.resolve(newId === undefined ? null : await loadAccount(newId));
  };
  return (
    <AccountCreatorContext.Provider value={create}>
      {children}
      {pending && (
        <AccountEditor
          account={null}
          accounts={pending.accounts}
          preset={pending.request.preset}
          initialName={pending.request.name}
          bankOnly={pending.request.bankOnly}
          onClose={(_message, newId) => void close(newId)}
        />
      )}
    </AccountCreatorContext.Provider>
  );
}
