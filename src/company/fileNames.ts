// How company files and backups are named and described on screen.
import type { DialogFilter } from '../shell';
import { formatDate } from '../format';

export const COMPANY_FILE_FILTERS: DialogFilter[] = [{ name: 'Wendrosil company', extensions: ['wendrosil'] }];
export const BACKUP_FILE_FILTERS: DialogFilter[] = [{ name: 'Wendrosil backup', extensions: ['wendbackup', 'wendrosil'] }];
export const OLDER_FILES_FILTER: DialogFilter = { name: 'Older files', extensions: ['db'] };
export const NEW_COMPANY_TITLE = 'Choose where to put the new company. Wendrosil makes a folder for it there.';

export function lastComponent(path: string): string {
  const parts = path.split(/[/\\]/);
  return parts[parts.length - 1] ?? '';
}

export function fileStem(path: string): string {
  return lastComponent(path).replace(/\.[^.]*$/, '');
}

export interface BackupName {
  date: string | null;
  time: string | null;
  reason: string;
}

// The back end names backups "<stem> <date> <hhmmss> <kind>[ <n>].<ext>".
const BACKUP_NAME = /(\d{4}-\d{2}-\d{2}) (\d{2})(\d{2})(\d{2}) (.+?)(?: \d+)?\.(wendbackup|wendrosil)$/;

export function parseBackupName(fileName: string): BackupName {
  const match = BACKUP_NAME.exec(fileName);
  if (!match) return { date: null, time: null, reason: '' };
  return { date: match[1], time: `${match[2]}:${match[3]}:${match[4]}`, reason: match[5] };
}

export function isBackupFile(path: string): boolean {
  const name = lastComponent(path);
  return (
    name.toLowerCase().endsWith('.wendbackup') ||
    parseBackupName(name).date !== null ||
    /\d{4}-\d{2}-\d{2} before .+\.wendrosil$/i.test(name)
  );
}

export function reasonLabel(reason: string): string {
  return reason === '' ? 'Backup' : reason.charAt(0).toUpperCase() + reason.slice(1);
}

export { fileSizeText as sizeText } from '../format';

export { countOf as countText } from '../format';

export function timeText(iso: string | null | undefined): string {
  if (!iso) return 'an unknown time';
  const moment = new Date(iso);
  if (Number.isNaN(moment.getTime())) return 'an unknown time';
  return moment.toLocaleString(undefined, { dateStyle: 'medium', timeStyle: 'short' });
}

export function sinceText(unixSeconds: number, now = new Date()): string {
  const moment = new Date(unixSeconds * 1000);
  if (moment.toDateString() === now.toDateString()) {
    return moment.toLocaleTimeString(undefined, { timeStyle: 'short' });
  }
  return moment.toLocaleString(undefined, { month: 'short', day: 'numeric', hour: 'numeric', minute: '2-digit' });
}

// "03/14/2025 09:30:00" when the name carries its moment, else null.
export function backupWhen(fileName: string): string | null {
  const parsed = parseBackupName(fileName);
  return parsed.date ? `${formatDate(parsed.date)} ${parsed.time}` : null;
}
