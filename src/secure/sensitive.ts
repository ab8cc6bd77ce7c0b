// Protected column values ("enc1:" texts such as tax ids and bank account
// numbers): protecting them before they are stored, opening them to show,
// and the check of bank details a vendor form makes first.
import { errorText, invoke } from '../shell';

const PROTECTED_PREFIX = 'enc1:';
const PROTECT_PROMPT_PREFIX = '[protect] ';

export const isEncryptedValue = (text: string | null | undefined): boolean =>
  typeof text === 'string' && text.startsWith(PROTECTED_PREFIX);

// One secure_encrypt call for the list; empty values stay as they are and an
// all-empty list calls nothing. Any refusal is thrown: a value that can't be
// protected is never stored in the clear.
export async function encryptSensitive(values: readonly (string | null)[]): Promise<(string | null)[]> {
  if (values.every((v) => v === null || v === '')) return [...values];
  try {
    const answer = await invoke<(string | null)[]>('secure_encrypt', { values });
    return values.map((v, i) => (v === null || v === '' ? v : (answer[i] ?? null)));
  } catch (e) {
    const text = errorText(e);
    throw new Error(text.startsWith(PROTECT_PROMPT_PREFIX) ? text.slice(PROTECT_PROMPT_PREFIX.length) : text);
  }
}

// Opens the protected values of the list with one call; a list without any
// comes back unchanged. When they can't be opened here (locked, or
// protection not available) they stay protected for the caller to show
// masked.
export async function decryptValues(values: readonly (string | null)[]): Promise<(string | null)[]> {
  if (!values.some(isEncryptedValue)) return [...values];
  try {
    return await invoke<(string | null)[]>('secure_decrypt', { values });
  } catch {
    return [...values];
  }
}

export async function decryptFields<T extends Record<string, unknown>>(rows: readonly T[], fields: readonly (keyof T)[]): Promise<T[]> {
  const places: [number, keyof T][] = [];
  rows.forEach((row, index) => {
    for (const field of fields) if (isEncryptedValue(row[field] as string | null)) places.push([index, field]);
  });
  if (places.length === 0) return [...rows];
  const opened = await decryptValues(places.map(([index, field]) => rows[index][field] as string));
  const result = rows.map((row) => ({ ...row }));
  places.forEach(([index, field], i) => {
    (result[index] as Record<keyof T, unknown>)[field] = opened[i];
  });
  return result;
}

// The ABA check-digit rule of routing numbers: 3, 7 and 1 times the digits in
// turn add up to a multiple of ten.
export function validRoutingNumber(routing: string): boolean {
  if (!/^\d{9}$/.test(routing)) return false;
  const weights = [3, 7, 1, 3, 7, 1, 3, 7, 1];
  const sum = [...routing].reduce((total, digit, i) => total + Number(digit) * weights[i], 0);
  return sum % 10 === 0;
}

export function checkBankDetails(routing: string, account: string): string | null {
  const r = routing.trim();
  const a = account.replace(/\s+/g, '');
  if (r === '' && a === '') return null;
  if (r === '' || a === '') return 'Enter both the routing number and the account number, or neither.';
  if (!validRoutingNumber(r)) return "That routing number isn't valid. It's the 9 digits at the bottom left of a check.";
  if (!/^\d{4,17}$/.test(a)) return 'A bank account number is 4 to 17 digits.';
  return null;
}

export function maskedValue(value: string | null | undefined): string {
  if (!value || isEncryptedValue(value) || value.length < 4) return '••••';
  return `••${value.slice(-4)}`;
}
