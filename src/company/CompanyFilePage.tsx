import { useState } from 'react';
import { openCompanyFile, reloadPage } from '../companyData';
import { currentCompany } from '../db';
import { openDialog, saveDialog } from '../shell';
import { SharingPanel } from '../sync';
import { guardNavigation, PageStatus, PinButton, SplitButton, Toast, useQuery } from '../ui';
import { BackupDialog } from './BackupDialog';
import { backupNow, listBackups, moveCompanyFile, saveCompanyCopy, type BackupFile, type DailyBackupState } from './commands';
import { createCompanyFile } from './createCompany';
import { NewCompanyDialog } from './NewCompanyDialog';
import {
  BACKUP_FILE_FILTERS,
  COMPANY_FILE_FILTERS,
  OLDER_FILES_FILTER,
  backupWhen,
  fileStem,
  parseBackupName,
  reasonLabel,
  sizeText,
} from './fileNames';
import { useBusyAction } from './useBusyAction';
import { useDailyBackup } from './useDailyBackup';
import './company.css';

function onePath(answer: string | string[] | null): string | null {
  return Array.isArray(answer) ? (answer[0] ?? null) : answer;
}

// "Company file & backups": where the books are, moving and copying them,
// opening and creating companies, and the backups.
export function CompanyFilePage() {
  const [refresh, setRefresh] = useState(0);
  const state = useQuery(async () => {
    const [file, backups] = await Promise.all([currentCompany(), listBackups()]);
    return { file, backups };
  }, [refresh]);
  const { busy, error, run } = useBusyAction();
  const [message, setMessage] = useState<string | null>(null);
  const [creating, setCreating] = useState(false);
  const [backupShown, setBackupShown] = useState<string | null>(null);
  const file = state.data?.file;
  const daily = useDailyBackup(file?.path, () => setRefresh((n) => n + 1));

  const openCompany = () =>
    run(async () => {
      const path = onePath(await openDialog({ filters: [...COMPANY_FILE_FILTERS, OLDER_FILES_FILTER] }));
      if (!path) return;
      await openCompanyFile(path);
      reloadPage();
    });

  const saveCopy = () =>
    run(async () => {
      const path = await saveDialog({ defaultPath: `${file?.name ?? 'Company'} copy.wendrosil`, filters: COMPANY_FILE_FILTERS });
      if (!path) return;
      const saved = await saveCompanyCopy(path);
      setMessage(`Saved a copy to ${saved}.`);
    });

  const move = () =>
    guardNavigation(() =>
      run(async () => {
        const folder = onePath(
          await openDialog({
            directory: true,
            multiple: false,
            title: `Choose where to move ${file?.name ?? 'the company'}. Wendrosil puts it in a folder of its own there, with its attachments.`,
          }),
        );
        if (!folder) return;
        await moveCompanyFile(folder);
        reloadPage();
      }),
    );

  const openBackupFile = () =>
    run(async () => {
      const path = onePath(await openDialog({ filters: BACKUP_FILE_FILTERS }));
      if (path) setBackupShown(path);
    });

  const backUp = () =>
    run(async () => {
      await backupNow();
      setMessage('Backed up.');
      setRefresh((n) => n + 1);
    });

  const create = (name: string) => {
    // The save panel comes next; the dialog steps aside for it.
    setCreating(false);
    void run(async () => {
      await createCompanyFile(name);
    });
  };

  return (
    <div className="company-file-page">
      <div className="page-header">
        <h1 className="page-title">Company file &amp; backups</h1>
        <PinButton />
      </div>
      {message && <Toast message={message} onDismiss={() => setMessage(null)} />}
      {error && (
        <div className="notice notice-error" role="alert">
          {error}
        </div>
      )}
      <PageStatus state={state} />
      {file && (
        <section className="panel company-file-panel">
          <div className="panel-head">
            <h2 className="panel-title">{file.name}</h2>
            <SplitButton
              label="Open company…"
              onClick={openCompany}
              menuLabel="More for company files"
              disabled={busy}
              options={[
                { label: 'New company…', onSelect: () => setCreating(true) },
                { label: 'Move company file…', onSelect: move, disabledNote: file.read_only ? 'Read-only' : undefined },
                { label: 'Save a copy…', onSelect: saveCopy },
              ]}
            />
          </div>
          <p className="file-path">{file.path}</p>
          <p className="muted">
            The company's books are in this file, and its attachments in the “{fileStem(file.path)} attachments” folder beside it. To
            put them somewhere else (for example into Dropbox or iCloud Drive), choose Move company file in the menu beside Open
            company, which takes both. Quit Wendrosil on your other computers first, then open it from its new place there.
          </p>
        </section>
      )}
      {file && !file.backup_path && <SharingPanel name={file.name} readOnly={file.read_only} />}
      {state.data && (
        <BackupsPanel
          backups={state.data.backups}
          daily={daily}
          busy={busy}
          onOpenFile={openBackupFile}
          onBackUp={backUp}
          onRestore={setBackupShown}
        />
      )}
      {creating && <NewCompanyDialog onClose={() => setCreating(false)} onCreate={create} />}
      {backupShown && <BackupDialog path={backupShown} onClose={() => setBackupShown(null)} />}
    </div>
  );
}

interface BackupsPanelProps {
  backups: BackupFile[];
  daily: DailyBackupState | null;
  busy: boolean;
  onOpenFile: () => void;
  onBackUp: () => void;
  onRestore: (path: string) => void;
}

function BackupsPanel({ backups, daily, busy, onOpenFile, onBackUp, onRestore }: BackupsPanelProps) {
  return (
    <section className="panel backups-panel">
      <div className="panel-head">
        <h2 className="panel-title">Backups</h2>
        <div className="panel-actions">
          <button type="button" className="link-button" disabled={busy} onClick={onOpenFile}>
            Open a backup file…
          </button>
          <button type="button" className="primary" disabled={busy} onClick={onBackUp}>
            Back up now
          </button>
        </div>
      </div>
      <p className="muted">Wendrosil backs up automatically once a day and before every upgrade, keeping the latest 30.</p>
      {daily?.running && (
        <p className="daily-backup-line" role="status">
          Making today's backup… You can go on working meanwhile.
        </p>
      )}
      {daily?.failure && (
        <div className="notice notice-error" role="alert">
          Today's backup wasn't made: {daily.failure}
        </div>
      )}
      {backups.length === 0 ? (
        <p className="empty-line">No backups yet.</p>
      ) : (
        <table className="compact-table backups-table">
          <thead>
            <tr>
              <th>When</th>
              <th>Why</th>
              <th className="num">Size</th>
              <th aria-label="Actions" />
            </tr>
          </thead>
          <tbody>
            {backups.map((backup) => (
              <tr key={backup.path}>
                <td>{backupWhen(backup.file_name) ?? backup.file_name}</td>
                <td className="muted">{reasonLabel(parseBackupName(backup.file_name).reason)}</td>
                <td className="num muted">{sizeText(backup.size)}</td>
                <td className="num">
                  <button type="button" className="link-button" data-writes disabled={busy} onClick={() => onRestore(backup.path)}>
                    Restore…
                  </button>
                </td>
              </tr>
            ))}
          </tbody>
        </table>
      )}
    </section>
  );
}
