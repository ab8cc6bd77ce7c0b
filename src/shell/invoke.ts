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

export function invoke<T = unknown>(name: string, args: InvokeArgs = {}): Promise<T> {
  return call<T>(name, 'application/json', JSON.stringify(args));
}

// The largest file a command reads; the back end refuses anything larger
// with the same sentence.
export const MAX_FILE_BYTES = 20 * 1024 * 1024;
export const FILE_TOO_LARGE_TEXT = 'That file is larger than 20 MB.';

// A command that reads a file's bytes (a workbook, a PDF) gets them as the
// call's body, as they are: not as JSON (a list of numbers, twenty times the
// file's size to build and parse). A file too large for any command is
// refused before a byte of it is read. The back end hands the body to the
// command's one bytes argument. The bytes are read out of the file first:
// the desktop window's web view can't send a file object as a body to the
// back end (it crashes reading one).
export async function invokeWithFile<T = unknown>(name: string, file: Blob): Promise<T> {
  if (file.size > MAX_FILE_BYTES) throw FILE_TOO_LARGE_TEXT;
  return call<T>(name, 'application/octet-stream', await file.arrayBuffer());
}

async function call<T>(name: string, contentType: string, payload: BodyInit): Promise<T> {
  let status: number;
  let body: string;
  try {
    const response = await fetch(`/ipc/${encodeURIComponent(name)}`, {
      method: 'POST',
      headers: bridgeHeaders({ 'Content-Type': contentType }),
      body: payload,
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
