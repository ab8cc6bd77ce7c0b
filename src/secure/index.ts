// Company file protection as the other screens use it: the commands, the
// recovery key step and the once-per-session protection offer.
export { encryptCompanyFile, NOT_AVAILABLE_TEXT, protectionAvailable, secureEnable, secureStatus } from './commands';
export type { HolderKind, ProtectionHolder, SecureEnableAnswer, SecureStatus } from './commands';
export { markProtectAsked, wasProtectAsked } from './protectAsked';
export { RecoveryKeyStep } from './RecoveryKeyStep';
export type { RecoveryKeyStepProps } from './RecoveryKeyStep';
export { recoveryKeyText, saveRecoveryKeyFile } from './recoveryKeyFile';
export {
  decryptFields,
  decryptValues,
  encryptOrRefuse,
  encryptSensitive,
  isEncryptedValue,
  PROTECT_PREFIX,
  setProtectPrompt,
} from './protectedValues';
export type { MaybeText } from './protectedValues';
export {
  bankAccountProblem,
  bankAccountProblem as checkBankDetails,
  isValidAccountNumber,
  isValidRoutingNumber,
  maskedNumber,
} from './sensitiveInputs';
export { LockedValue, LockedValue as LockedValueInput } from './LockedValue';
