// What other screens use of the online account: its status, requests to
// the account server, the company's reference there, the password fields
// and rule, and the terms.
export { accountStatus, accountStatusOrSignedOut, codeAskedFor, isSignedIn, openUrl, serverRequest, signIn, signOut } from './commands';
export type { AccountStatus, CodeStep, ServerMethod, SignInInput } from './commands';
export { SignInDialog } from './SignInDialog';
export type { SignInDialogProps } from './SignInDialog';
export { companyRef } from './companyRef';
export { PASSWORD_MIN, passwordProblem } from './password';
export { PasswordInput, PasswordAgain, ConfirmPasswordField } from './PasswordInput';
export type { PasswordInputProps, PasswordAgainProps } from './PasswordInput';
export { TermsCheckbox } from './TermsCheckbox';
export type { TermsCheckboxProps } from './TermsCheckbox';
export { TERMS_VERSION, TERMS_STORAGE_KEY, TERMS_URL, PRIVACY_URL, recordTermsAccepted, acceptedTermsVersion } from './terms';
export type { TermsAcceptance } from './terms';
