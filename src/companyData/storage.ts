// What the page keeps on this computer: the theme, working without an
// account, the folded sidebar, the terms agreed to, hidden banners, report
// periods, the check layout and the like.
//
// The back end keeps the values (in a file beside you.json). The browser's
// own storage belongs to one origin in one browser profile, and browser
// mode's origin changes with its port, so on its own it would forget
// everything at the next start. The page's local storage is only a copy,
// read without waiting: boot makes it equal to the back end's values before
// anything is drawn (`loadKeptValues`), and every write goes to both.
//
// Storage never fails the page: a browser that refuses its storage (private
// mode, a full quota) reads as "not set", and a back end that can't be
// reached leaves the browser's copy as it is.
import { invoke } from '../shell';

export const STORAGE_KEYS = {
  theme: 'wendrosil.theme',
  withoutAccount: 'wendrosil.withoutAccount',
  sidebarCollapsed: 'wendrosil.sidebarCollapsed',
  shortcuts: 'wendrosil.shortcuts',
  reportPeriod: 'wendrosil.reportPeriod',
} as const;

type KeptChanges = Record<string, string | null>;

export function readStored(key: string): string | null {
  try {
    return window.localStorage.getItem(key);
  } catch {
    return null;
  }
}

export function writeStored(key: string, value: string): void {
  if (readStored(key) === value) return;
  try {
    window.localStorage.setItem(key, value);
  } catch {
    // Storage refused: the back end still keeps the value.
  }
  keep({ [key]: value });
}

export function removeStored(key: string): void {
  const had = readStored(key) !== null;
  try {
    window.localStorage.removeItem(key);
  } catch {
    // Storage refused: nothing was stored here either.
  }
  if (had) keep({ [key]: null });
}

// Makes the browser's copy equal to what the back end keeps. When the back
// end has kept nothing yet (its first start with this version), the copy is
// what there is: it is handed to the back end instead.
export async function loadKeptValues(): Promise<void> {
  let kept: Record<string, string> | null;
  try {
    kept = await invoke<Record<string, string> | null>('page_storage');
  } catch {
    return;
  }
  if (kept === null) {
    const copy = storedCopy();
    if (Object.keys(copy).length > 0) keep(copy);
    return;
  }
  try {
    window.localStorage.clear();
    for (const [key, value] of Object.entries(kept)) window.localStorage.setItem(key, value);
  } catch {
    // Storage refused: reads stay "not set".
  }
}

// Settles once every value written so far has reached the back end (or
// failed to): a page about to reload waits for it, since a reload would cut
// the last write short.
export function keptValuesSaved(): Promise<void> {
  return saving;
}

// Changes not sent yet, and the chain of sends: each send waits for the one
// before, so the back end sees the values in the order they were written.
let unsent: KeptChanges | null = null;
let saving: Promise<void> = Promise.resolve();

function keep(changes: KeptChanges): void {
  if (unsent) {
    Object.assign(unsent, changes);
    return;
  }
  unsent = { ...changes };
  saving = saving.then(async () => {
    const sending = unsent ?? {};
    unsent = null;
    await invoke('set_page_storage', { changes: sending }).catch(() => undefined);
  });
}

function storedCopy(): Record<string, string> {
  const copy: Record<string, string> = {};
  try {
    for (let i = 0; i < window.localStorage.length; i++) {
      const key = window.localStorage.key(i);
      const value = key === null ? null : window.localStorage.getItem(key);
      if (key !== null && value !== null) copy[key] = value;
    }
  } catch {
    // Storage refused: there is nothing to hand over.
  }
  return copy;
}
