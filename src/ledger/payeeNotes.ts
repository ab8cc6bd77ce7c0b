// What hangs off a payee: notes (a log with pins and one level of replies)
// and contacts (the people there, and who gets invoices).
import { newRowId, saveTogether, type SqlValue, type Write, selectRows as select, executeSql as run } from '../db';

export interface PayeeNote {
  id: number;
  payee_id: number;
  parent_id: number | null;
  body: string;
  pinned: number;
  user_name: string;
  created_at: string;
  updated_at: string | null;
}

export interface NoteThread {
  note: PayeeNote;
  replies: PayeeNote[];
}

export const loadPayeeNotes = (payeeId: number) =>
  select<PayeeNote>('SELECT * FROM payee_notes WHERE payee_id = $1 ORDER BY created_at, id', [payeeId]);

const newestFirst = (a: PayeeNote, b: PayeeNote) => b.created_at.localeCompare(a.created_at) || b.id - a.id;
const oldestFirst = (a: PayeeNote, b: PayeeNote) => a.created_at.localeCompare(b.created_at) || a.id - b.id;

// Top-level notes, pinned first and then newest first, each with its
// replies in the order they were written.
export function noteThreads(notes: readonly PayeeNote[]): NoteThread[] {
  const tops = notes.filter((n) => n.parent_id === null);
  tops.sort((a, b) => (b.pinned ? 1 : 0) - (a.pinned ? 1 : 0) || newestFirst(a, b));
  return tops.map((note) => ({
    note,
    replies: notes.filter((n) => n.parent_id === note.id).sort(oldestFirst),
  }));
}

export async function addPayeeNote(payeeId: number, body: string, parentId: number | null = null): Promise<void> {
  const id = await newRowId('payee_notes');
  await run(
    `INSERT INTO payee_notes (payee_id, parent_id, body, user_name, id)
     VALUES ($1, $2, $3, (SELECT user_name FROM company WHERE id = 1), $4)`,
    [payeeId, parentId, body.trim(), id],
  );
}

// Pinning doesn't mark a note as edited; changing its text does.
export async function changePayeeNote(id: number, change: { body?: string; pinned?: boolean }): Promise<void> {
  const writes: Write[] = [];
  if (change.body !== undefined) {
    writes.push({
      sql: "UPDATE payee_notes SET body = $1, updated_at = strftime('%Y-%m-%dT%H:%M:%fZ', 'now') WHERE id = $2",
      params: [change.body.trim(), id],
    });
  }
  if (change.pinned !== undefined) writes.push({ sql: 'UPDATE payee_notes SET pinned = $1 WHERE id = $2', params: [change.pinned ? 1 : 0, id] });
  await saveTogether(writes);
}

export const deletePayeeNote = (id: number) => run('DELETE FROM payee_notes WHERE id = $1 OR parent_id = $1', [id]);

export interface PayeeContact {
  id: number;
  payee_id: number;
  name: string;
  title: string | null;
  email: string | null;
  phone: string | null;
  notes: string | null;
  gets_invoices: number;
  position: number;
}

export interface ContactInput {
  name: string;
  title: string;
  email: string;
  phone: string;
  getsInvoices: boolean;
  notes: string;
}

export const loadPayeeContacts = (payeeId: number) =>
  select<PayeeContact>('SELECT * FROM payee_contacts WHERE payee_id = $1 ORDER BY position, id', [payeeId]);

const textOrNull = (text: string) => (text.trim() === '' ? null : text.trim());

export async function savePayeeContact(payeeId: number, contactId: number | null, contact: ContactInput): Promise<void> {
  const values: SqlValue[] = [
    contact.name.trim(),
    textOrNull(contact.title),
    textOrNull(contact.email),
    textOrNull(contact.phone),
    contact.getsInvoices ? 1 : 0,
    textOrNull(contact.notes),
  ];
  if (contactId !== null) {
    await run('UPDATE payee_contacts SET name = $1, title = $2, email = $3, phone = $4, gets_invoices = $5, notes = $6 WHERE id = $7', [
      ...values,
      contactId,
    ]);
    return;
  }
  const id = await newRowId('payee_contacts');
  await run(
    `INSERT INTO payee_contacts (name, title, email, phone, gets_invoices, notes, payee_id, position, id)
     VALUES ($1, $2, $3, $4, $5, $6, $7, (SELECT COALESCE(MAX(position), 0) + 1 FROM payee_contacts WHERE payee_id = $7), $8)`,
    [...values, payeeId, id],
  );
}

export const deletePayeeContact = (id: number) => run('DELETE FROM payee_contacts WHERE id = $1', [id]);

// Where invoices and statements go: the payee's e-mail, its copy address,
// then every contact who gets invoices; each address once, first spelling
// kept.
export async function invoiceRecipients(payeeId: number): Promise<string[]> {
  const rows = await select<{ address: string | null }>(
    `SELECT email AS address FROM payees WHERE id = $1
     UNION ALL SELECT cc_email FROM payees WHERE id = $1
     UNION ALL SELECT email FROM payee_contacts WHERE payee_id = $1 AND gets_invoices = 1`,
    [payeeId],
  );
  const seen = new Set<string>();
  const addresses: string[] = [];
  for (const row of rows) {
    for (const piece of (row.address ?? '').split(/[,;]/)) {
      const address = piece.trim();
      if (address === '' || seen.has(address.toLowerCase())) continue;
      seen.add(address.toLowerCase());
      addresses.push(address);
    }
  }
  return addresses;
}
