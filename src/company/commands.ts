// The company file commands of the back end, as these screens call them.
import { invoke } from '../shell';
import type { CompanyInfo } from '../db';

export interface BackupFile {
  path: string;
  file_name: string;
  size: number;
}

export interface RecentCompany {
  exists: boolean;
  name: string | null;
  path: string;
}

export type BackupRelation = 'same' | 'older' | 'newer' | 'empty' | 'other';

export interface BackupSummary {
  company: string;
  file_name: string;
  transactions: number;
  relation: BackupRelation | string;
  changes: number;
  newer_app: boolean;
  last_change_at: string | null;
  current_last_change_at: string | null;
  current_company: string | null;
}

// The open company's daily backup, made in the background after the open.
export interface DailyBackupState {
  running: boolean;
  made: string | null;
  failure: string | null;
}

export const listBackups = () => invoke<BackupFile[]>('list_backups');
export const dailyBackupState = () => invoke<DailyBackupState | null>('daily_backup_state');
export const backupNow = () => invoke<string>('backup_now');
export const inspectBackup = (path: string) => invoke<BackupSummary>('inspect_backup', { path });
export const restoreBackup = (backupPath: string) => invoke<CompanyInfo>('restore_backup', { backupPath });
export const restoreBackupAs = (backupPath: string, path: string) => invoke<CompanyInfo>('restore_backup_as', { backupPath, path });
export const viewBackup = (backupPath: string) => invoke<CompanyInfo>('view_backup', { backupPath });
export const closeBackupView = () => invoke<CompanyInfo>('close_backup_view');
export const saveCompanyCopy = (path: string) => invoke<string>('save_company_copy', { path });
export const moveCompanyFile = (folder: string) => invoke<CompanyInfo>('move_company_file', { folder });
export const newCompanyFile = (path: string, name: string) => invoke<CompanyInfo>('new_company_file', { path, name });
export const recentCompanies = () => invoke<RecentCompany[]>('recent_companies');
export const forgetRecentCompany = (path: string) => invoke<void>('forget_recent_company', { path });
export const renameRecentCompany = (name: string) => invoke<null>('rename_recent_company', { name });
export const takeOpenedFile = () => invoke<string | null>('take_opened_file');
