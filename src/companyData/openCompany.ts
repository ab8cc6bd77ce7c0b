// Opening a company file from the page: a locked file first needs its key,
// a shared one its account. Whatever opens the company then reloads the
// page, so no screen keeps a handle on the company that was closed.
import { invoke, errorText } from '../shell';
import type { CompanyInfo } from '../db';
import { keptValuesSaved } from './storage';

export interface LockedHolder {
  kind: string;
  label: string | null;
}

export interface Locked {
  path: string;
  name: string;
  holders: LockedHolder[];
  shared: boolean;
  ask_each_time: boolean;
}

export const LOCKED_PREFIX = '[locked] ';

// Shows the unlock dialog for a locked file and answers whether it was
// unlocked. Registered by whatever screen can show that dialog.
export type UnlockPrompt = (locked: Locked) => Promise<boolean>;
let unlockPrompt: UnlockPrompt | null = null;

export function setUnlockPrompt(prompt: UnlockPrompt | null): void {
  unlockPrompt = prompt;
}

// The record of a failure that says a file is locked on this computer, with
// or without the "Error: " a thrown Error adds in front; null for any other
// failure.
export function parseLockedError(error: unknown): Locked | null {
  const text = errorText(error).replace(/^Error: /, '');
  if (!text.startsWith(LOCKED_PREFIX)) return null;
  try {
    const record = JSON.parse(text.slice(LOCKED_PREFIX.length)) as Locked;
    return record && typeof record === 'object' && typeof record.path === 'string' ? record : null;
  } catch {
    return null;
  }
}

export async function openCompanyFile(path: string, force = false): Promise<CompanyInfo> {
  try {
    return await invoke<CompanyInfo>('open_company_file', { path, force });
  } catch (e) {
    const locked = parseLockedError(e);
    if (!locked) throw e;
    if (locked.shared) {
      throw `${locked.name} is a shared company: sign in to the Wendrosil account it's shared with to open it.`;
    }
    if (unlockPrompt && (await unlockPrompt(locked))) {
      return invoke<CompanyInfo>('open_company_file', { path, force });
    }
    throw `${locked.name} is locked.`;
  }
}

// Waits for the values kept on this computer to reach the back end first
// (for a few seconds at most): a reload would cut a write still on its way
// short, as when signing out forgets working without an account.
const KEPT_VALUES_PATIENCE_MS = 3000;

export function reloadPage(): void {
  const patience = new Promise<void>((done) => setTimeout(done, KEPT_VALUES_PATIENCE_MS));
  void Promise.race([keptValuesSaved(), patience]).then(() => window.location.reload());
}
