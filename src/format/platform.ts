// Words that differ by platform, read once from the browser's own account of
// where it runs.

function platformText(): string {
  const nav = typeof navigator === 'undefined' ? undefined : navigator;
  return `${nav?.platform ?? ''} ${nav?.userAgent ?? ''}`;
}

export const isWindows = /win/i.test(platformText());
export const isMac = !isWindows && /mac/i.test(platformText());

function byPlatform(windows: string, mac: string, other: string): string {
  if (isWindows) return windows;
  return isMac ? mac : other;
}

export const COMPUTER_WORD = byPlatform('PC', 'Mac', 'computer');
export const KEY_STORE_WORD = byPlatform('Windows Credential Manager', 'Keychain', 'system keyring');
export const FILE_MANAGER_WORD = byPlatform('File Explorer', 'Finder', 'your files');
