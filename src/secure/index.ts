// Company file protection as the other screens use it: the commands, the
// protected values and the sensitive inputs, the recovery key step and the
// once-per-session protection offer.
export {
  encryptCompanyFile,
  secureChangePassword,
  secureEnable,
  secureLock,
  secureStatus,
  secureUnlock,
  setAskEachTime,
  unlockCompanyFile,
} from './commands';
export type { HolderKind, ProtectionHolder, SecureEnableAnswer, SecureStatus } from './commands';
export { markProtectAsked, wasProtectAsked } from './protectAsked';
export { encryptLaterText, RecoveryKeyStep } from './RecoveryKeyStep';
export type { RecoveryKeyStepProps } from './RecoveryKeyStep';
export { recoveryKeyText, saveRecoveryKeyFile } from './recoveryKeyFile';
export { decryptFields, decryptValues, encryptSensitive, isEncryptedValue, PROTECT_PREFIX, setProtectPrompt } from './protectedValues';
export type { MaybeText } from './protectedValues';
export { bankAccountProblem, isValidAccountNumber, isValidRoutingNumber, maskedNumber } from './sensitiveInputs';
export { LockedValueInput } from './LockedValueInput';
export { unlockHint } from './unlockHint';
