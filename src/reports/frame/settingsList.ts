// A list of records kept as one JSON array under a settings key, so every
// computer sharing the company sees them: unreadable text reads as an empty
// list, and an emptied list deletes the setting.
import { loadSettings, saveSetting } from '../../companyData';

export interface SettingsList<T extends { id: string }> {
  parse: (text: string | undefined) => T[];
  load: () => Promise<T[]>;
  get: (id: string) => Promise<T | null>;
  save: (record: Omit<T, 'id'> & { id?: string }) => Promise<T>;
  remove: (id: string) => Promise<void>;
  duplicate: (id: string) => Promise<T | null>;
}

// `copy` gives a duplicate its new name.
export function settingsList<T extends { id: string }>(key: string, copy: (record: T) => T): SettingsList<T> {
  const parse = (text: string | undefined): T[] => {
    if (!text) return [];
    try {
      const parsed: unknown = JSON.parse(text);
      return Array.isArray(parsed) ? (parsed.filter((r) => r && typeof r === 'object' && typeof r.id === 'string') as T[]) : [];
    } catch {
      return [];
    }
  };
  const load = async () => parse((await loadSettings())[key]);
  const storeAll = (records: readonly T[]) => saveSetting(key, records.length === 0 ? null : JSON.stringify(records));
  return {
    parse,
    load,
    get: async (id) => (await load()).find((r) => r.id === id) ?? null,
    // A record without an id gets a new one and goes last; an existing id is
    // replaced where it stands.
    save: async (record) => {
      const records = await load();
      const stored = { ...record, id: record.id ?? crypto.randomUUID() } as T;
      const index = records.findIndex((r) => r.id === stored.id);
      if (index >= 0) records[index] = stored;
      else records.push(stored);
      await storeAll(records);
      return stored;
    },
    remove: async (id) => {
      await storeAll((await load()).filter((r) => r.id !== id));
    },
    // The copy goes right after the one it copies.
    duplicate: async (id) => {
      const records = await load();
      const index = records.findIndex((r) => r.id === id);
      if (index < 0) return null;
      const duplicate = { ...copy(records[index]), id: crypto.randomUUID() };
      records.splice(index + 1, 0, duplicate);
      await storeAll(records);
      return duplicate;
    },
  };
}
