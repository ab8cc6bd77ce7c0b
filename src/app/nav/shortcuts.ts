// The keyboard shortcuts: Cmd on a Mac, Ctrl elsewhere.
import { isMacPlatform, shortcutText } from '../../ui';
import type { NewAction } from './navSections';

export { isMacPlatform, shortcutText };

export type ShortcutAction = NewAction | 'save' | 'backup' | 'settings' | 'help';

export interface Shortcut {
  key: string;
  shift: boolean;
  action: ShortcutAction;
  label: string;
}

export const KEYBOARD_SHORTCUTS: readonly Shortcut[] = [
  { key: 'i', shift: false, action: 'invoice', label: 'New invoice' },
  { key: 'r', shift: false, action: 'receive-payment', label: 'Receive payment' },
  { key: 'd', shift: false, action: 'deposit', label: 'New deposit' },
  { key: 'e', shift: true, action: 'estimate', label: 'New estimate' },
  { key: 'b', shift: false, action: 'bill', label: 'New bill' },
  { key: 'b', shift: true, action: 'pay-bills', label: 'Pay bills' },
  { key: 'e', shift: false, action: 'expense', label: 'New expense' },
  { key: 't', shift: false, action: 'transfer', label: 'New transfer' },
  { key: 'j', shift: false, action: 'journal-entry', label: 'New journal entry' },
  { key: 's', shift: false, action: 'save', label: "Save the form you're working on (asks first)" },
  { key: 's', shift: true, action: 'backup', label: 'Back up the company file (asks first)' },
  { key: ',', shift: false, action: 'settings', label: 'Settings' },
  { key: '/', shift: false, action: 'help', label: 'Help & guides' },
];

export interface KeyLike {
  key: string;
  shiftKey: boolean;
  altKey: boolean;
  metaKey: boolean;
  ctrlKey: boolean;
}

export function matchShortcut(event: KeyLike, isMac: boolean): Shortcut | null {
  if (event.altKey) return null;
  const modifier = isMac ? event.metaKey && !event.ctrlKey : event.ctrlKey && !event.metaKey;
  if (!modifier) return null;
  const key = event.key.toLowerCase();
  return KEYBOARD_SHORTCUTS.find((s) => s.key === key && s.shift === event.shiftKey) ?? null;
}

export function shortcutFor(action: ShortcutAction, isMac = isMacPlatform()): string | null {
  const found = KEYBOARD_SHORTCUTS.find((s) => s.action === action);
  return found ? shortcutText(found.key, found.shift, isMac) : null;
}

// Cmd+N, Cmd+K and Cmd+P answer to either modifier on any platform.
export function isAnyModifierKey(event: KeyLike, key: string): boolean {
  return (event.metaKey || event.ctrlKey) && !event.altKey && !event.shiftKey && event.key.toLowerCase() === key;
}
