// How a keyboard shortcut is written: Cmd on a Mac, Ctrl elsewhere.

export function isMacPlatform(): boolean {
  // Modules that name keys are also loaded outside a page (the data tests).
  if (typeof navigator === 'undefined') return false;
  const text = `${navigator.platform} ${navigator.userAgent}`;
  return /mac/i.test(text) && !/win/i.test(text);
}

export function shortcutText(key: string, shift: boolean, isMac: boolean): string {
  const shown = key.length === 1 ? key.toUpperCase() : key;
  return isMac ? `⌘${shift ? '⇧' : ''}${shown}` : `Ctrl+${shift ? 'Shift+' : ''}${shown}`;
}

export interface KeyboardShortcut {
  key: string;
  shift: boolean;
  action: string;
  label: string;
}

// The application's keyboard shortcuts (with Cmd on a Mac, Ctrl elsewhere).
// The frame's key handler acts on them and the keyboard-shortcuts guide
// lists them, so both always agree.
export const KEYBOARD_SHORTCUTS = [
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
] as const satisfies readonly KeyboardShortcut[];
