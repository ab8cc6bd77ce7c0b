// The account editor as a picker's "Add account" opens it: the accounts are
// read first (the editor offers them as parents), and the saved account,
// read back, goes to the picker (null when the editor closed unsaved).
import { useEffect, useState } from 'react';
import { loadAccount, loadAccounts, type AccountRow } from '../ledger';
import type { NewAccountRequest, PickerAccount } from '../ui';
import { AccountEditor } from './AccountEditor';

export interface NewAccountEditorProps {
  request: NewAccountRequest;
  onSaved: (account: PickerAccount | null) => void;
  onFailed: (reason: unknown) => void;
}

export function NewAccountEditor({ request, onSaved, onFailed }: NewAccountEditorProps) {
  const [accounts, setAccounts] = useState<AccountRow[] | null>(null);

  useEffect(() => {
    let live = true;
    loadAccounts().then(
      (rows) => live && setAccounts(rows),
      (reason: unknown) => live && onFailed(reason),
    );
    return () => {
      live = false;
    };
    // Read once for this opening of the editor, whatever the caller's callbacks.
  }, []);

  if (!accounts) return null;
  const closed = (newId?: number) => {
    if (newId === undefined) onSaved(null);
    else loadAccount(newId).then(onSaved, onFailed);
  };
  return (
    <AccountEditor
      account={null}
      accounts={accounts}
      preset={request.preset}
      initialName={request.name}
      bankOnly={request.bankOnly}
      onClose={(_message, newId) => closed(newId)}
    />
  );
}
