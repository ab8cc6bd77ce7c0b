// The protection commands of the back end, as the screens call them.
import { errorText, invoke } from '../shell';

export interface ProtectionHolder {
  kind: string;
  label: string;
}

export interface SecureStatus {
  enabled: boolean;
  unlocked: boolean;
  holders: ProtectionHolder[];
  plain: number;
  file_encrypted: boolean;
  ask_each_time: boolean;
}

export interface SecureEnableAnswer {
  recovery_key: string;
  encrypted: number;
}

// "account" unlocks with the Wendrosil login, "password" with a password of
// this file's own.
export type HolderKind = 'account' | 'password';

export const secureStatus = () => invoke<SecureStatus>('secure_status');
export const secureEnable = (kind: HolderKind, password: string) => invoke<SecureEnableAnswer>('secure_enable', { kind, password });
export const encryptCompanyFile = () => invoke<void>('encrypt_company_file');

// What a back end without protection answers for every protection command.
export const NOT_AVAILABLE_TEXT = "This isn't available yet.";

// Whether this back end can protect company files at all. Any other failure
// (no company open, say) is about the moment, not about the ability, so it
// still counts as available.
export function protectionAvailable(): Promise<boolean> {
  return secureStatus().then(
    () => true,
    (e: unknown) => errorText(e) !== NOT_AVAILABLE_TEXT,
  );
}
