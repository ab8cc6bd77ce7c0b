// What the Create ACH file dialog decides, apart from how it looks: which
// accounts and payments it offers, the file's input, the order of its steps
// (check, keep the settings, build, choose where, record, write) and its
// sentences.
import { formatDate, formatMoney, toIsoDate } from '../format';
import { maskedNumber } from '../secure';
import { invoke } from '../shell';
import { COMPUTER_WORD, safeFileName } from '../ui';
import { achBatchContents, achFilesMadeOn, deleteAchBatch, recordAchBatch, saveAchSettings, type AchBatchRow, type AchSettings, type AchWaitingRow } from './ach';
import { buildAchFile, fileIdModifier, validateAchFile, type AchEntry, type AchFileInput } from './achFile';

export interface AchAccount {
  id: number;
  name: string;
  subtype: string | null;
  institution?: string | null;
  account_last4?: string | null;
}

export const ACH_LOCKED_TEXT = `Some bank account numbers are locked on this ${COMPUTER_WORD}. Unlock sensitive information first (the banner at the top).`;

export function defaultAchSettings(account: AchAccount, companyName: string): AchSettings {
  const savings = account.subtype === 'bank' && /saving/i.test(account.name);
  return {
    bankName: account.institution ?? '',
    bankRouting: '',
    companyId: '',
    immediateOrigin: '',
    companyName,
    balanced: false,
    offsetAccount: '',
    offsetType: savings ? 'savings' : 'checking',
  };
}

export function achAccountLabel(account: AchAccount): string {
  return account.account_last4 ? `${account.name} ••${account.account_last4}` : account.name;
}

// The accounts that have waiting payments or files, and the one chosen first:
// the first waiting payment's.
export function achAccountsOffered(
  accounts: AchAccount[],
  waiting: AchWaitingRow[],
  batches: AchBatchRow[],
): { offered: AchAccount[]; chosen: number | null } {
  const used = new Set<number>([...waiting.map((w) => w.account_id), ...batches.map((b) => b.account_id)].filter((id): id is number => id != null));
  const offered = accounts.filter((a) => used.has(a.id));
  const first = waiting.find((w) => w.account_id != null && used.has(w.account_id))?.account_id ?? offered[0]?.id ?? null;
  return { offered, chosen: first };
}

export function isIncludable(row: AchWaitingRow): boolean {
  return Boolean(row.bank_routing?.trim()) && Boolean(row.bank_account?.trim());
}

export function includableIds(waiting: AchWaitingRow[], accountId: number | null): number[] {
  return waiting.filter((row) => row.account_id === accountId && isIncludable(row)).map((row) => row.payment_id);
}

export function achEntryFor(row: AchWaitingRow): AchEntry {
  const reference = (row.reference ?? '').trim();
  return {
    routing: row.bank_routing ?? '',
    account: row.bank_account ?? '',
    accountType: row.bank_type ?? 'checking',
    amount: row.amount,
    name: row.check_name?.trim() || row.vendor || '',
    id: reference === '' || reference === 'ACH' ? `PMT ${row.payment_id}` : reference,
    business: row.is_employee !== 1,
    remittance: row.bills ? `Bills ${row.bills}` : null,
  };
}

export interface AchFileRequest {
  settings: AchSettings;
  description: string;
  effectiveDate: string;
  createdAt: Date;
  // Files already made on createdAt's local day.
  filesMadeThatDay: number;
  rows: AchWaitingRow[];
}

export function achFileInput(request: AchFileRequest): AchFileInput {
  const { settings } = request;
  return {
    origin: { ...settings, immediateOrigin: settings.immediateOrigin.trim() === '' ? settings.companyId : settings.immediateOrigin },
    description: request.description,
    effectiveDate: request.effectiveDate,
    createdAt: request.createdAt,
    fileIdModifier: fileIdModifier(request.filesMadeThatDay),
    entries: request.rows.map(achEntryFor),
  };
}

// The problems that stop a file, and whether the settings form should open
// for them: it does for any problem not about one payment ("{name}: …").
export function achFileProblems(input: AchFileInput): { text: string | null; openSettings: boolean } {
  const numbers = [...input.entries.map((e) => e.account), ...(input.origin.balanced ? [input.origin.offsetAccount] : [])];
  if (numbers.some((n) => n.startsWith('enc1:'))) return { text: ACH_LOCKED_TEXT, openSettings: false };
  const messages = validateAchFile(input);
  if (messages.length === 0) return { text: null, openSettings: false };
  return { text: messages.join(' '), openSettings: messages.some((m) => !m.includes(':')) };
}

export function paymentCount(n: number): string {
  return n === 1 ? '1 payment' : `${n} payments`;
}

export function achFileName(companyName: string, effectiveDate: string): string {
  return safeFileName(`${companyName} ACH ${effectiveDate}.ach`);
}

export function achSavedMessage(file: string, count: number, total: number, effectiveDate: string): string {
  return (
    `Saved ${file}: ${paymentCount(count)}, $${formatMoney(total)}, arriving ${formatDate(effectiveDate)}. ` +
    "Upload it in your bank's business banking (usually Payments or ACH → Upload file), then approve it there."
  );
}

export function achSettingsSummary(settings: AchSettings): string {
  const balanced = settings.balanced ? ` · balanced (offset ${maskedNumber(settings.offsetAccount)})` : '';
  return `${settings.bankName} · routing ${settings.bankRouting} · Company ID ${settings.companyId}${balanced}`;
}

// A file fewer of whose payments still name it than it holds: the rest were
// claimed by a file made elsewhere before the two computers synced.
export function achBatchWarning(batch: AchBatchRow): string | null {
  const missing = batch.entry_count - batch.marked;
  if (missing <= 0) return null;
  return `${missing} of these payments are also in another file, made on another ${COMPUTER_WORD}. Upload only one of the two, or a vendor is paid twice.`;
}

export function achBatchSummary(batch: AchBatchRow): string {
  return `${paymentCount(batch.entry_count)}, arriving ${formatDate(batch.effective_date)}`;
}

async function pickAchPath(fileName: string): Promise<string | null> {
  return invoke<string | null>('pick_save_path', { fileName, filterName: 'ACH file', extensions: ['ach', 'txt'] });
}

const lastPathPart = (path: string) => path.split(/[\\/]/).pop() ?? path;

export interface MakeAchFile extends Omit<AchFileRequest, 'filesMadeThatDay'> {
  accountId: number;
  companyName: string;
}

// Makes one file: null when the user cancelled the save panel (the settings
// are kept all the same), else the success sentence. A refusal rejects with
// its sentence; `openSettings` says the problem lies in the settings.
export async function makeAchFile(request: MakeAchFile): Promise<string | null> {
  // The letter counts the files of the local day the header names.
  const filesMadeThatDay = await achFilesMadeOn(toIsoDate(request.createdAt));
  const input = achFileInput({ ...request, filesMadeThatDay });
  const problems = achFileProblems(input);
  if (problems.text) throw Object.assign(new Error(problems.text), { openSettings: problems.openSettings });
  await saveAchSettings(request.accountId, request.settings);
  const contents = buildAchFile(input);
  const path = await pickAchPath(achFileName(request.companyName, request.effectiveDate));
  if (!path) return null;
  const file = lastPathPart(path);
  const paymentIds = request.rows.map((row) => row.payment_id);
  const total = request.rows.reduce((sum, row) => sum + row.amount, 0);
  const batchId = await recordAchBatch({ accountId: request.accountId, effectiveDate: request.effectiveDate, total, paymentIds, fileName: file, contents });
  try {
    await invoke('write_payment_file', { path, contents });
  } catch (failure) {
    // Nothing reached the disk: the payments must wait for the next file.
    await deleteAchBatch(batchId);
    throw failure;
  }
  return achSavedMessage(file, paymentIds.length, total, request.effectiveDate);
}

export async function saveAchFileAgain(batch: AchBatchRow): Promise<string | null> {
  const contents = await achBatchContents(batch.id);
  const path = await pickAchPath(batch.file_name);
  if (!path) return null;
  await invoke('write_payment_file', { path, contents });
  return `Saved ${lastPathPart(path)} again.`;
}

export async function undoAchFile(batchId: number): Promise<string> {
  await deleteAchBatch(batchId);
  return 'Undid the file. Its payments are waiting again.';
}

