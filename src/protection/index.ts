// Protecting a company file, as the frame and the other screens show it: the
// Protection section of the settings, the dialogs that switch protection on,
// change the password, encrypt and unlock, and the banners and prompts every
// page carries.
export { ProtectionSection } from './ProtectionSection';
export { ProtectionPrompts } from './ProtectionPrompts';
export { LockedBanner } from './LockedBanner';
export { UnlockFileDialog, UnlockFilePrompt } from './UnlockFileDialog';
export type { UnlockFileDialogProps } from './UnlockFileDialog';
export { ProtectDialog } from './ProtectDialog';
export { EncryptFileDialog } from './EncryptFileDialog';
export { ChangePasswordDialog } from './ChangePasswordDialog';
export { UnlockSensitiveDialog } from './UnlockSensitiveDialog';
