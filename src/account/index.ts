// What other screens use of the online account: its status, the
// password fields and rule, and the terms.
export { accountStatus, accountStatusOrSignedOut, isSignedIn, openUrl } from './commands';
export type { AccountStatus } from './commands';
export { PASSWORD_MIN, passwordProblem } from './password';
export { PasswordInput, PasswordAgain, ConfirmPasswordField } from './PasswordInput';
export type { PasswordInputProps, PasswordAgainProps } from './PasswordInput';
export { TermsCheckbox } from './TermsCheckbox';
export type { TermsCheckboxProps } from './TermsCheckbox';
export { TERMS_VERSION, TERMS_STORAGE_KEY, TERMS_URL, PRIVACY_URL, recordTermsAccepted, acceptedTermsVersion } from './terms';
export type { TermsAcceptance } from './terms';
