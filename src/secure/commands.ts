// The protection commands of the back end, as the screens call them: one
// invoke each, the arguments by name. A refusal rejects with the back end's
// own sentence.
import type { CompanyInfo } from '../db';
import { invoke } from '../shell';

export interface ProtectionHolder {
  kind: string;
  label: string | null;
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
export const secureUnlock = (secret: string) => invoke<null>('secure_unlock', { secret });
export const secureLock = () => invoke<null>('secure_lock');
export const secureChangePassword = (secret: string, kind: HolderKind, password: string) =>
  invoke<null>('secure_change_password', { secret, kind, password });
export const setAskEachTime = (on: boolean) => invoke<null>('secure_ask_each_time', { on });
export const encryptCompanyFile = () => invoke<CompanyInfo>('encrypt_company_file');
export const unlockCompanyFile = (path: string, secret: string, remember: boolean) =>
  invoke<null>('unlock_company_file', { path, secret, remember });
