// Company file protection as the other screens use it: the commands, the
// recovery key step and the once-per-session protection offer.
export { encryptCompanyFile, NOT_AVAILABLE_TEXT, protectionAvailable, secureEnable, secureStatus } from './commands';
export type { HolderKind, ProtectionHolder, SecureEnableAnswer, SecureStatus } from './commands';
export { markProtectAsked, wasProtectAsked } from './protectAsked';
export { RecoveryKeyStep } from './RecoveryKeyStep';
export type { RecoveryKeyStepProps } from './RecoveryKeyStep';
export { recoveryKeyText, saveRecoveryKeyFile } from './recoveryKeyFile';
export {
  checkBankDetails,
  decryptFields,
  decryptValues,
  encryptSensitive,
  isEncryptedValue,
  maskedValue,
  validRoutingNumber,
} from './sensitive';
export { LockedValue } from './LockedValue';
