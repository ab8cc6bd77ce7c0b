// The keyboard shortcuts: Cmd on a Mac, Ctrl elsewhere.
import { isMacPlatform, KEYBOARD_SHORTCUTS as SHORTCUT_TABLE, shortcutText } from '../../ui';
import type { NewAction } from './navSections';

export { isMacPlatform, shortcutText };

export type ShortcutAction = NewAction | 'save' | 'backup' | 'settings' | 'help';

export interface Shortcut {
  key: string;
  shift: boolean;
  action: ShortcutAction;
  label: string;
}

// The table itself lives with the key names, where the help guides read it too.
export const KEYBOARD_SHORTCUTS: readonly Shortcut[] = SHORTCUT_TABLE;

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
