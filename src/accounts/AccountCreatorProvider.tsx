import { lazy, Suspense, useCallback, useState, type ReactNode } from 'react';
import { AccountCreatorContext, type NewAccountRequest, type PickerAccount } from '../ui';

// The editor and the account list it needs come in a script of their own,
// loaded the first time a picker adds an account.
const NewAccountEditor = lazy(() => import('./NewAccountEditor').then((module) => ({ default: module.NewAccountEditor })));

interface Pending {
  request: NewAccountRequest;
  resolve: (account: PickerAccount | null) => void;
  reject: (reason: unknown) => void;
}

// Lets every account picker add an account: "Add account" opens the account
// editor, and the picker gets the saved account back.
export function AccountCreatorProvider({ children }: { children: ReactNode }) {
  const [pending, setPending] = useState<Pending | null>(null);
  const create = useCallback(
    (request: NewAccountRequest) => new Promise<PickerAccount | null>((resolve, reject) => setPending({ request, resolve, reject })),
    [],
  );
  const finish = (settle: (pending: Pending) => void) => {
    if (!pending) return;
    setPending(null);
    settle(pending);
  };
  return (
    <AccountCreatorContext.Provider value={create}>
      {children}
      {pending && (
        <Suspense fallback={null}>
          <NewAccountEditor
            request={pending.request}
            onSaved={(account) => finish((p) => p.resolve(account))}
            onFailed={(reason) => finish((p) => p.reject(reason))}
          />
        </Suspense>
      )}
    </AccountCreatorContext.Provider>
  );
}
