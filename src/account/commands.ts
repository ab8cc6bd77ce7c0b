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

// The status for screens where an unreadable one (for example from a back
// end without accounts) simply means nobody is signed in.
export function accountStatusOrSignedOut(): Promise<AccountStatus> {
  return accountStatus().then(
    (status) => status,
    () => ({ signed_in: false }),
  );
}

export function isSignedIn(): Promise<boolean> {
  return accountStatusOrSignedOut().then((status) => status.signed_in === true);
}

export const openUrl = (url: string) => invoke<void>('open_url', { url });

export type ServerMethod = 'GET' | 'POST' | 'PUT' | 'PATCH' | 'DELETE';

// A request to the account server on one of the routes the back end forwards;
// the back end adds the sign-in. Answers the server's JSON, or rejects with
// one sentence.
export function serverRequest<T = unknown>(method: ServerMethod, path: string, body: unknown = null): Promise<T> {
  return invoke<T>('server_request', { method, path, body });
}

export interface SignInInput {
  email: string;
  password: string;
  code: string | null;
  emailCode: string | null;
}

// Signs this computer in. A refusal that begins with "[code] " or
// "[email-code] " asks for that code; the caller asks for it and calls again.
export function signIn(input: SignInInput): Promise<AccountStatus> {
  return invoke<AccountStatus>('account_sign_in', { ...input, name: null, inviteCode: null, termsVersion: null });
}

export const signOut = () => invoke<void>('account_sign_out');

export type CodeStep = 'code' | 'email-code';

// The code a refusal asks for, and the sentence to show without its prefix.
export function codeAskedFor(text: string): { step: CodeStep | null; message: string } {
  if (text.startsWith('[code] ')) return { step: 'code', message: text.slice('[code] '.length) };
  if (text.startsWith('[email-code] ')) return { step: 'email-code', message: text.slice('[email-code] '.length) };
  return { step: null, message: text };
}
