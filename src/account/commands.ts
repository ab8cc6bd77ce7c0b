// The online account's commands as the screens call them. A refused command
// rejects with the back end's own sentence.
import { reloadPage, removeStored, STORAGE_KEYS } from '../companyData';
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

// A typed code as the back end takes it: trimmed, and none when blank.
export const trimmedOrNull = (text: string | null | undefined): string | null => {
  const trimmed = (text ?? '').trim();
  return trimmed === '' ? null : trimmed;
};

// Signs this computer in. A refusal that begins with "[code] " or
// "[email-code] " asks for that code; the caller asks for it and calls again.
export function signIn({ email, password, code, emailCode }: SignInInput): Promise<AccountStatus> {
  return invoke<AccountStatus>('account_sign_in', {
    email,
    password,
    code: trimmedOrNull(code),
    emailCode: trimmedOrNull(emailCode),
  });
}

export interface SignUpInput {
  name: string;
  email: string;
  password: string;
  inviteCode: string | null;
  termsVersion: string;
}

// Creates an account. The server usually answers by e-mailing a code first
// ("[email-code] "); signing in with that code finishes the sign-up.
export function signUp({ name, email, password, inviteCode, termsVersion }: SignUpInput): Promise<AccountStatus> {
  return invoke<AccountStatus>('account_sign_in', {
    email,
    password,
    name,
    inviteCode: trimmedOrNull(inviteCode),
    termsVersion,
  });
}

// Signing out starts the window again from the account gate, which then
// asks again whether to go on without an account.
export async function signOut(): Promise<void> {
  await invoke<void>('account_sign_out');
  removeStored(STORAGE_KEYS.withoutAccount);
  reloadPage();
}

export const forgotPassword = (email: string) => invoke<string>('account_forgot_password', { email });

export interface ResetInput {
  email: string;
  resetCode: string;
  password: string;
  code: string | null;
}

export function resetPassword({ email, resetCode, password, code }: ResetInput): Promise<AccountStatus> {
  return invoke<AccountStatus>('account_reset_password', { email, resetCode, password, code: trimmedOrNull(code) });
}

export function changePassword(currentPassword: string, password: string, code: string | null): Promise<void> {
  return invoke<void>('account_change_password', { currentPassword, password, code: trimmedOrNull(code) });
}

export interface SignupInfo {
  invite_required?: boolean;
}

export const signupInfo = () => invoke<SignupInfo>('account_signup_info');

// This computer's key of the signed-in account, as people check it when they
// give access to a shared company: null while there is none here.
export const accountKeyFingerprint = () => invoke<string | null>('account_key_fingerprint');

export function setUpKey(password: string, code: string | null): Promise<void> {
  return invoke<void>('account_set_up_key', { password, code: trimmedOrNull(code) });
}

// The signed-in user as the account server describes it.
export interface AccountUser {
  email?: string;
  name?: string | null;
  two_factor: boolean;
  terms_version?: string | null;
  terms_accepted?: string | null;
}

export async function fetchMe(): Promise<AccountUser> {
  const answer = await serverRequest<{ user: AccountUser }>('GET', '/api/me');
  return answer.user;
}

export type CodeStep = 'code' | 'email-code';

// The code a refusal asks for, and the sentence to show without its prefix.
export function codeAskedFor(text: string): { step: CodeStep | null; message: string } {
  if (text.startsWith('[code] ')) return { step: 'code', message: text.slice('[code] '.length) };
  if (text.startsWith('[email-code] ')) return { step: 'email-code', message: text.slice('[email-code] '.length) };
  return { step: null, message: text };
}
