// The colour theme: "light", "dark", or "system" to follow the computer.
import { readStored, STORAGE_KEYS } from './storage';

export type Theme = 'light' | 'dark' | 'system';

export function asTheme(value: unknown): Theme {
  return value === 'light' || value === 'dark' ? value : 'system';
}

export function readStoredTheme(): Theme {
  return asTheme(readStored(STORAGE_KEYS.theme));
}
