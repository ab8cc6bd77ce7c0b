// Protected values: SSNs, tax ids and bank account numbers are written to the
// company file only as "enc1:…" texts sealed by the back end with the
// company key, and opened again there for display. The page never sees the
// key; it hands lists of values over and takes lists back.
import { errorText, invoke } from '../shell';

export const PROTECT_PREFIX = '[protect] ';

export type MaybeText = string | null;

export function isEncryptedValue(value: unknown): boolean {
  return typeof value === 'string' && value.startsWith('enc1:');
}

type ProtectPrompt = () => Promise<boolean>;
let protectPrompt: ProtectPrompt | null = null;

// The protection screens register the question "protect this company file
// now?" that a "[protect] " refusal asks.
export function setProtectPrompt(prompt: ProtectPrompt | null): void {
  protectPrompt = prompt;
}

function encrypt(values: MaybeText[]): Promise<MaybeText[]> {
  return invoke<MaybeText[]>('secure_encrypt', { values });
}

// The values as they are to be written, protected by the back end. A
// company not protected yet is offered protection once (when the protection
// screens registered that question) and the values tried again; any other
// refusal, such as the key being locked on this computer, passes through
// unchanged. A refusal carries only the back end's own sentence, never a
// value.
export async function encryptSensitive(values: MaybeText[]): Promise<MaybeText[]> {
  if (values.every((v) => v === null || v === '')) return values;
  try {
    return await encrypt(values);
  } catch (e) {
    const text = errorText(e);
    if (!text.startsWith(PROTECT_PREFIX)) throw e;
    if (protectPrompt && (await protectPrompt())) return encrypt(values);
    throw text.slice(PROTECT_PREFIX.length);
  }
}

// Protected values opened where this computer holds the key; anything else
// comes back as it was. Nothing is asked of the back end when no value is
// protected.
export async function decryptValues(values: MaybeText[]): Promise<MaybeText[]> {
  if (!values.some(isEncryptedValue)) return values;
  return invoke<MaybeText[]>('secure_decrypt', { values });
}

// The rows with the named fields opened, in one back-end call for the whole
// list; the very same rows when none of those fields is protected.
export async function decryptFields<T extends object>(rows: T[], fields: readonly string[]): Promise<T[]> {
  const flat = rows.flatMap((row) => fields.map((f) => ((row as Record<string, unknown>)[f] ?? null) as MaybeText));
  if (!flat.some(isEncryptedValue)) return rows;
  const opened = await decryptValues(flat);
  return rows.map((row, i) => {
    const copy = { ...row } as Record<string, unknown>;
    fields.forEach((f, j) => {
      copy[f] = opened[i * fields.length + j];
    });
    return copy as T;
  });
}
