// The page's one way of calling the back end: a command (or a plugin command
// such as "plugin:sql|select") by name with a JSON argument object.
//
// Both modes use the same same-origin bridge: POST /ipc/<name> answers 200
// with the JSON answer, or 400 with the failure text as a JSON string. A
// failure rejects with that plain text (not an Error object), so callers can
// show it as it is; errorText turns whatever was thrown into a sentence.

import { bridgeToken } from './mode';

export type InvokeArgs = Record<string, unknown>;

export const UNREACHABLE_TEXT = "Couldn't reach the Wendrosil back end.";

export function bridgeHeaders(extra: Record<string, string> = {}): Record<string, string> {
  const headers: Record<string, string> = { ...extra };
  const token = bridgeToken();
  if (token) headers.Authorization = `Bearer ${token}`;
  return headers;
}

export async function invoke<T = unknown>(name: string, args: InvokeArgs = {}): Promise<T> {
  let status: number;
  let body: string;
  try {
    const response = await fetch(`/ipc/${encodeURIComponent(name)}`, {
      method: 'POST',
      headers: bridgeHeaders({ 'Content-Type': 'application/json' }),
      body: JSON.stringify(args),
    });
    status = response.status;
    body = await response.text();
  } catch {
    throw UNREACHABLE_TEXT;
  }
  if (status === 200) return parseAnswer<T>(name, body);
  throw failureText(name, status, body);
}

function parseAnswer<T>(name: string, body: string): T {
  try {
    return JSON.parse(body) as T;
  } catch {
    throw `Couldn't read the back end's answer to ${name}.`;
  }
}

// A refused command carries its failure text as a JSON string. Anything else
// (a status the bridge does not use, a body that is not a JSON string) still
// becomes one plain sentence.
function failureText(name: string, status: number, body: string): string {
  try {
    const parsed: unknown = JSON.parse(body);
    if (typeof parsed === 'string' && parsed !== '') return parsed;
  } catch {
    // Not JSON: fall through to the general sentence.
  }
  return `Couldn't run ${name}: the back end answered with status ${status}.`;
}

// The text to show for anything a call rejected with.
export function errorText(e: unknown): string {
  if (typeof e === 'string') return e;
  if (e instanceof Error) return e.message;
  return String(e);
}
