import { useState } from 'react';
import { reloadPage } from '../companyData';
import { encryptCompanyFile } from '../secure';
import { errorText } from '../shell';
import { COMPUTER_WORD, Dialog, FormError, HelpDot } from '../ui';
import './protection.css';

// Encrypts the whole file of a company whose protection is already on. The
// company is closed and opened again meanwhile, so the dialog can't be
// closed until that's over, and every screen starts afresh after it.
export function EncryptFileDialog({ onClose }: { onClose: () => void }) {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const encrypt = async () => {
    setBusy(true);
    setError(null);
    try {
      await encryptCompanyFile();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
      return;
    }
    reloadPage();
  };

  return (
    <Dialog open onClose={() => !busy && onClose()} className="dialog encrypt-file-dialog" saved>
      <h2 className="dialog-title">Encrypt this company file?</h2>
      <div className="dialog-body">
        <p>Everything in it and its backups gets encrypted, with the same password and recovery key. A backup is made first.</p>
        <p>
          Update Wendrosil on your other {COMPUTER_WORD}s first: an older version can't open an encrypted file.{' '}
          <HelpDot guide="protection" section="encrypting">
            More
          </HelpDot>
        </p>
        <FormError text={error} />
      </div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" disabled={busy} onClick={onClose}>
          Not now
        </button>
        <button type="button" className="primary" disabled={busy} onClick={() => void encrypt()}>
          {busy ? 'Encrypting…' : 'Encrypt'}
        </button>
      </div>
    </Dialog>
  );
}
