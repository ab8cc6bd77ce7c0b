// The company's own record (row 1 of "company") and its settings table, as
// the providers and the settings screens read and write them.
import { getDatabase, saveTogether, type Write } from '../db';

export interface CompanyRecord {
  name: string;
  user_name: string;
  address: string | null;
  email: string | null;
  phone: string | null;
}

export const DEFAULT_COMPANY: CompanyRecord = Object.freeze({
  name: 'My Company',
  user_name: '',
  address: null,
  email: null,
  phone: null,
});

export const SETTINGS_CHANGED_EVENT = 'wendrosil:settings-changed';

export async function loadCompany(): Promise<CompanyRecord> {
  const db = await getDatabase();
  const rows = await db.select<CompanyRecord>(
    'SELECT name, user_name, address, email, phone FROM company WHERE id = 1',
  );
  return rows[0] ?? DEFAULT_COMPANY;
}

function optionalText(value: string | null): string | null {
  const trimmed = (value ?? '').trim();
  return trimmed === '' ? null : trimmed;
}

export function cleanCompany(company: CompanyRecord): CompanyRecord {
  return {
    name: company.name.trim(),
    user_name: company.user_name.trim(),
    address: optionalText(company.address),
    email: optionalText(company.email),
    phone: optionalText(company.phone),
  };
}

export async function saveCompany(company: CompanyRecord): Promise<CompanyRecord> {
  const clean = cleanCompany(company);
  const db = await getDatabase();
  await db.execute('UPDATE company SET name = $1, user_name = $2, address = $3, email = $4, phone = $5 WHERE id = 1', [
    clean.name,
    clean.user_name,
    clean.address,
    clean.email,
    clean.phone,
  ]);
  return clean;
}

export type CompanySettings = Record<string, string>;

export async function loadSettings(): Promise<CompanySettings> {
  const db = await getDatabase();
  const rows = await db.select<{ key: string; value: string }>('SELECT key, value FROM settings');
  const settings: CompanySettings = {};
  for (const row of rows) settings[row.key] = row.value;
  return settings;
}

// The write of one setting, for callers that change it in one batch with
// other rows: null deletes the key (an absent key always means the default).
export function settingWrite(key: string, value: string | null): Write {
  if (value === null) return { sql: 'DELETE FROM settings WHERE key = $1', params: [key] };
  return {
    sql: 'INSERT INTO settings (key, value) VALUES ($1, $2) ON CONFLICT (key) DO UPDATE SET value = excluded.value',
    params: [key, value],
  };
}

// Tells every screen that keeps settings in memory to read them again.
export function announceSettingsChanged(): void {
  window.dispatchEvent(new Event(SETTINGS_CHANGED_EVENT));
}

// Saves one setting (text, or null to delete it) and announces the change once
// it is saved; a failure is thrown with the database's text, or the reason the
// books are read-only, and announces nothing.
export async function saveSetting(key: string, value: string | null): Promise<void> {
  await saveTogether([settingWrite(key, value)]);
  announceSettingsChanged();
}
