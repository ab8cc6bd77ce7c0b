import { useState } from 'react';
import { reloadPage } from '../companyData';
import { errorText } from '../shell';
import { BackupDialog } from './BackupDialog';
import { closeBackupView } from './commands';
import { lastComponent } from './fileNames';
import { useCompanyOnce } from './useCompanyOnce';
import './company.css';

// Shown on every page while a backup is open read-only.
export function BackupViewBanner() {
  const company = useCompanyOnce();
  const [restoring, setRestoring] = useState(false);
  const [closing, setClosing] = useState(false);
  if (!company?.read_only || !company.backup_path) return null;
  const backupPath = company.backup_path;

  const close = () => {
    setClosing(true);
    closeBackupView().then(reloadPage, (e: unknown) => {
      setClosing(false);
      window.alert(errorText(e));
    });
  };

  return (
    <div className="banner banner-status" role="status">
      <span className="banner-text">
        <strong>Viewing a backup</strong>, read-only: {lastComponent(backupPath)}. Nothing can be changed here.
      </span>
      <span className="banner-actions">
        <button type="button" className="secondary" onClick={() => setRestoring(true)}>
          Restore it…
        </button>
        <button type="button" className="primary" disabled={closing} onClick={close}>
          Close backup
        </button>
      </span>
      {restoring && <BackupDialog path={backupPath} onClose={() => setRestoring(false)} />}
    </div>
  );
}
