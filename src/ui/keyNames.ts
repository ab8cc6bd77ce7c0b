// How a keyboard shortcut is written: Cmd on a Mac, Ctrl elsewhere.

export function isMacPlatform(): boolean {
  const text = `${navigator.platform} ${navigator.userAgent}`;
  return /mac/i.test(text) && !/win/i.test(text);
}

export function shortcutText(key: string, shift: boolean, isMac: boolean): string {
  const shown = key.length === 1 ? key.toUpperCase() : key;
  return isMac ? `⌘${shift ? '⇧' : ''}${shown}` : `Ctrl+${shift ? 'Shift+' : ''}${shown}`;
}
