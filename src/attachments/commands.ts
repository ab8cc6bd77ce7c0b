// The back end's attachment, document-reading and file-picking commands, and
// the attachment rows the page reads itself.
import { getDatabase } from '../db';
import { invoke, invokeWithFile } from '../shell';
import { READABLE_DOCUMENT_EXTENSIONS } from './fileNames';

// ---- transactions' files ------------------------------------------------

export interface AttachmentRow {
  id: number;
  transaction_id: number;
  file_name: string;
  size: number;
  added_at: string;
  email_with: number;
}

export interface AddedAttachment {
  id: number;
  transaction_id: number;
  file_name: string;
  size: number;
}

export async function listAttachments(transactionId: number): Promise<AttachmentRow[]> {
  const db = await getDatabase();
  return db.select<AttachmentRow>(
    'SELECT id, transaction_id, file_name, size, added_at, email_with FROM attachments WHERE transaction_id = $1 ORDER BY id',
    [transactionId],
  );
}

// Copies the file into the attachments folder; answers the new row's id.
export async function addAttachment(transactionId: number, path: string): Promise<number> {
  const added = await invoke<AddedAttachment>('add_attachment', { transactionId, path });
  return added.id;
}

export async function setAttachmentEmail(id: number, on: boolean): Promise<void> {
  const db = await getDatabase();
  await db.execute('UPDATE attachments SET email_with = $1 WHERE id = $2', [on ? 1 : 0, id]);
}

// Full paths of the files ticked to go with the transaction's e-mail.
export const emailAttachmentPaths = (transactionId: number) => invoke<string[]>('email_attachment_paths', { transactionId });
export const openAttachment = (id: number) => invoke<null>('open_attachment', { id });
export const removeAttachment = (id: number) => invoke<null>('remove_attachment', { id });

// ---- reading documents --------------------------------------------------

// The text of a saved attachment, or of a picked or dropped PDF or photo.
export const readAttachment = (id: number) => invoke<string>('read_attachment', { id });
export const readDocument = (path: string) => invoke<string>('read_document', { path });

// A PDF's own text layer, from a picked or dropped path or from a file
// chosen in the page.
export const pdfTextOfPath = (path: string) => invoke<string>('pdf_text', { path });
export const pdfTextOfFile = (file: Blob) => invokeWithFile<string>('pdf_text', file);

// ---- payees' files ------------------------------------------------------

export interface PayeeFileRow {
  id: number;
  payee_id: number;
  file_name: string;
  size: number;
  added_at: string;
}

// Newest first.
export async function listPayeeFiles(payeeId: number): Promise<PayeeFileRow[]> {
  const db = await getDatabase();
  return db.select<PayeeFileRow>(
    'SELECT id, payee_id, file_name, size, added_at FROM payee_attachments WHERE payee_id = $1 ORDER BY added_at DESC, id DESC',
    [payeeId],
  );
}

export const addPayeeFile = (payeeId: number, path: string) => invoke<number>('add_payee_attachment', { payeeId, path });
export const openPayeeFile = (id: number) => invoke<null>('open_payee_attachment', { id });
export const removePayeeFile = (id: number) => invoke<null>('remove_payee_attachment', { id });

// ---- reconciliation statements ------------------------------------------

export const attachStatement = (reconciliationId: number, path: string) =>
  invoke<null>('attach_statement', { reconciliationId, path });
export const openStatement = (reconciliationId: number) => invoke<null>('open_statement', { reconciliationId });

// A statement chosen in the open panel (a PDF or photo), or null when cancelled.
export async function pickStatementFile(): Promise<string | null> {
  const paths = await pickOpenPaths({ multiple: false, filterName: 'Statements', extensions: READABLE_DOCUMENT_EXTENSIONS });
  return paths[0] ?? null;
}

// ---- the folder and the panels ------------------------------------------

export const showAttachmentsFolder = () => invoke<null>('show_attachments_folder');

export interface OpenPanelOptions {
  multiple: boolean;
  filterName?: string | null;
  extensions?: string[] | null;
}

// The files the user chose in the back end's open panel; [] when cancelled.
export const pickOpenPaths = (options: OpenPanelOptions) => invoke<string[]>('pick_open_paths', { ...options });

// ---- files for the import screens --------------------------------------

// A bank file's text, from a picked or dropped path.
export const readBankFile = (path: string) => invoke<string>('read_bank_file', { path });
// A workbook's first sheet as CSV text, from a file chosen in the page.
export const spreadsheetToCsv = (file: Blob) => invokeWithFile<string>('spreadsheet_to_csv', file);
