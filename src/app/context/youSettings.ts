// The person's own settings, kept by the back end in "you.json" and shared by
// every company they open. The preferences provider is the only caller.
import { invoke } from '../../shell';
import type { YouSettings } from '../../companyData';

// The stored object; any failure reads as no settings at all.
export function readYouSettings(): Promise<YouSettings> {
  return invoke<YouSettings>('you_settings').catch(() => ({}));
}

// Stores the given keys; the back end keeps every other key of the file.
export async function writeYouSettings(changes: Partial<YouSettings>): Promise<void> {
  await invoke('set_you_settings', { changes });
}
