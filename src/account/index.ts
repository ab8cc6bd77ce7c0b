// What other screens use of the online account: its status, requests to
// the account server, the company's reference there, the sign-in and account
// screens, the password fields and rule, and the terms.
export {
  accountKeyFingerprint,
  accountStatus,
  accountStatusOrSignedOut,
  changePassword,
  codeAskedFor,
  fetchMe,
  forgotPassword,
  isSignedIn,
  openUrl,
  resetPassword,
  serverRequest,
  setUpKey,
  signIn,
  signOut,
  signUp,
  signupInfo,
} from './commands';
export type { AccountStatus, AccountUser, CodeStep, ServerMethod, SignInInput, SignUpInput } from './commands';
export { SignInDialog } from './SignInDialog';
export type { SignInDialogProps } from './SignInDialog';
export { AccountForm } from './AccountForm';
export type { AccountFormProps } from './AccountForm';
export { ForgotPasswordForm } from './ForgotPasswordForm';
export { ChangePasswordForm } from './ChangePasswordForm';
export { TwoStepForm } from './TwoStepForm';
export { DeleteAccountForm } from './DeleteAccountForm';
export { AccountDialog } from './AccountDialog';
export type { AccountDialogProps } from './AccountDialog';
export { AccountCard, AccountKeyLine } from './AccountCard';
export { TermsUpdateDialog } from './TermsUpdateDialog';
export { companyRef } from './companyRef';
export { PASSWORD_MIN, passwordProblem } from './password';
export { PasswordInput, PasswordAgain, ConfirmPasswordField } from './PasswordInput';
export type { PasswordInputProps, PasswordAgainProps } from './PasswordInput';
export { TermsCheckbox } from './TermsCheckbox';
export type { TermsCheckboxProps } from './TermsCheckbox';
export {
  TERMS_VERSION,
  TERMS_STORAGE_KEY,
  TERMS_URL,
  PRIVACY_URL,
  recordTermsAccepted,
  acceptedTermsVersion,
  acceptTerms,
} from './terms';
export type { TermsAcceptance, TermsHow } from './terms';
export { useSignedIn } from './useSignedIn';
