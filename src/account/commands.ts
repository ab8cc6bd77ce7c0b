// The online account's commands as the screens call them. A refused command
// rejects with the back end's own sentence.
import { invoke } from '../shell';

export interface AccountStatus {
  server_url?: string;
  signed_in: boolean;
  email?: string | null;
  name?: string | null;
}

export const accountStatus = () => invoke<AccountStatus>('account_status');

// Whether someone is signed in, for screens where an unreadable status (for
// example a back end without accounts) simply means nobody is.
export function isSignedIn(): Promise<boolean> {
  return accountStatus().then(
    (status) => status.signed_in === true,
    () => false,
  );
}

export const openUrl = (url: string) => invoke<void>('open_url', { url });
