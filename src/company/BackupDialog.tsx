import { useState, type ReactNode } from 'react';
import { reloadPage } from '../companyData';
import { saveDialog } from '../shell';
import { ConfirmDialog, Dialog, useQuery } from '../ui';
import { inspectBackup, restoreBackup, restoreBackupAs, viewBackup, type BackupSummary } from './commands';
import { COMPANY_FILE_FILTERS, backupWhen, countText, parseBackupName, reasonLabel, timeText } from './fileNames';
import { useBusyAction } from './useBusyAction';
import './company.css';

export interface BackupDialogProps {
  path: string;
  onClose: () => void;
}

const RESTORABLE = new Set(['older', 'newer', 'empty']);

export function isRestorable(summary: BackupSummary | undefined): boolean {
  return Boolean(summary && !summary.newer_app && RESTORABLE.has(summary.relation));
}

// What the backup is to the open company, in one notice.
export function RelationNotice({ summary }: { summary: BackupSummary }) {
  const yours = summary.current_company ?? 'your company file';
  const changes = <strong>{countText(summary.changes, 'change')}</strong>;
  let body: ReactNode;
  let kind = summary.relation;
  if (summary.newer_app) {
    kind = 'newer-app';
    body = 'This backup was made by a newer version of Wendrosil. Update Wendrosil to open or restore it.';
  } else if (summary.relation === 'same') {
    body = `Nothing has changed in ${yours} since this backup, so there's nothing to restore. Your company file is already the same.`;
  } else if (summary.relation === 'older') {
    body = (
      <>
        {yours} has {changes} since this backup (the newest {timeText(summary.current_last_change_at)}). Restoring would undo them.
      </>
    );
  } else if (summary.relation === 'newer') {
    body = (
      <>
        This backup has {changes} that {yours} doesn't (from another computer, or since an earlier restore). Restoring brings them
        back; nothing in {yours} is lost.
      </>
    );
  } else if (summary.relation === 'empty') {
    body = `This backup has no changes recorded in it. Restoring replaces ${yours} with it.`;
  } else {
    kind = 'other';
    body = (
      <>
        This is a backup of <strong>{summary.company}</strong>
        {summary.current_company ? `, not of ${summary.current_company}` : ''}. You can look at it, or keep it as a separate company
        beside your own.
      </>
    );
  }
  return <div className={`notice notice-${kind}`}>{body}</div>;
}

function metaLine(summary: BackupSummary): string {
  const parsed = parseBackupName(summary.file_name);
  const parts = [backupWhen(summary.file_name) ?? timeText(summary.last_change_at)];
  if (parsed.reason) parts.push(reasonLabel(parsed.reason).toLowerCase());
  parts.push(countText(summary.transactions, 'transaction'));
  return parts.join(' · ');
}

// Describes one backup against the open company and restores it, opens it
// read-only or keeps it as a company of its own.
export function BackupDialog({ path, onClose }: BackupDialogProps) {
  const state = useQuery(() => inspectBackup(path), [path]);
  const summary = state.data;
  const { busy, error, run } = useBusyAction();
  const [confirming, setConfirming] = useState(false);
  // In the browser the save panel is a page element, which a modal dialog
  // would block, so the dialog steps aside while the panel asks.
  const [asking, setAsking] = useState(false);
  const yours = summary?.current_company ?? 'your company file';
  const restorable = isRestorable(summary);
  const usable = Boolean(summary && !summary.newer_app);

  // Each of these opens another company, so success ends in a reload.
  const act = (action: () => Promise<unknown>) =>
    run(async () => {
      try {
        await action();
        reloadPage();
      } finally {
        setConfirming(false);
      }
    });

  const restore = () => act(() => restoreBackup(path));
  const restoreAs = () =>
    run(async () => {
      setAsking(true);
      let target: string | null;
      try {
        target = await saveDialog({ defaultPath: `${summary?.company ?? 'Company'} (restored).wendrosil`, filters: COMPANY_FILE_FILTERS });
      } finally {
        setAsking(false);
      }
      if (!target) return;
      await restoreBackupAs(path, target);
      reloadPage();
    });

  return (
    <>
      <Dialog open={!asking} onClose={onClose} className="dialog backup-dialog" saved>
        <h2 className="dialog-title">Backup of {summary ? summary.company : '…'}</h2>
        {state.status === 'loading' && <p className="muted">Reading the backup…</p>}
        {state.status === 'error' && (
          <p className="form-error" role="alert">
            {state.error}
          </p>
        )}
        {summary && (
          <>
            <p className="backup-meta muted">{metaLine(summary)}</p>
            <RelationNotice summary={summary} />
            {restorable && <p className="muted backup-hint">Restoring saves a backup of {yours} as it is now first, so a restore can be undone.</p>}
          </>
        )}
        {error && (
          <p className="form-error" role="alert">
            {error}
          </p>
        )}
        <div className="dialog-buttons">
          <button type="button" className="secondary" disabled={busy} onClick={onClose}>
            {summary?.relation === 'same' ? 'Close' : 'Cancel'}
          </button>
          {usable && (
            <>
              <button type="button" className="secondary" disabled={busy} onClick={restoreAs}>
                Restore as a separate company…
              </button>
              <button type="button" className="secondary" disabled={busy} onClick={() => act(() => viewBackup(path))}>
                Open read-only
              </button>
            </>
          )}
          {restorable && (
            <button
              type="button"
              className="primary"
              disabled={busy}
              onClick={() => (summary?.relation === 'older' ? setConfirming(true) : restore())}
            >
              {busy ? 'Restoring…' : 'Restore'}
            </button>
          )}
        </div>
      </Dialog>
      <ConfirmDialog
        open={confirming}
        title={`Restore this backup over ${yours}?`}
        body={`The ${summary ? countText(summary.changes, 'change') : 'changes'} made since it will be undone. A backup of ${yours} as it is now is saved first, so you can restore that if you change your mind.`}
        confirmLabel="Restore"
        danger
        busy={busy}
        onConfirm={restore}
        onCancel={() => setConfirming(false)}
      />
    </>
  );
}
