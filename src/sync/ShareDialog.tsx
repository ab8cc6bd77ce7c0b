import { useState } from 'react';
import { companyRef } from '../account';
import { errorText } from '../shell';
import { COMPUTER_WORD, Dialog, FormError } from '../ui';
import { shareCompany } from './commands';
import { SERVER_KEEPS } from './serverKeeps';
import { useAccountKeyStep } from './useAccountKeyStep';
import './sync.css';

export interface ShareDialogProps {
  name: string;
  onClose: () => void;
  onShared: () => void;
}

// Starts sharing the open company: what sharing means, then the first
// upload. The company gets its reference on the server first, so a company
// that never had one is shared under one kept in its settings.
export function ShareDialog({ name, onClose, onShared }: ShareDialogProps) {
  const keyStep = useAccountKeyStep();
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  const share = async () => {
    setError(null);
    setBusy(true);
    try {
      await keyStep.ensure();
      await companyRef();
      await shareCompany();
    } catch (e) {
      setError(errorText(e));
      setBusy(false);
      return;
    }
    onShared();
    onClose();
  };

  return (
    <Dialog open onClose={() => !busy && onClose()} className="dialog share-dialog" saved>
      <form
        className="always-writable"
        onSubmit={(event) => {
          event.preventDefault();
          void share();
        }}
      >
        <h2 className="dialog-title">{`Share ${name}?`}</h2>
        <p>
          Until now, {name}'s books have stayed on this {COMPUTER_WORD}. Sharing keeps a copy on the Wendrosil server, so your other computers and
          the people you invite can sync with it.
        </p>
        <ul className="share-points">
          <li>
            <strong>Encrypted first.</strong> The books, and each change after, are encrypted on this {COMPUTER_WORD} before they're sent, with a key
            only the computers you share with have. Wendrosil can't read them.
          </li>
          <li>
            <strong>What the Wendrosil server keeps:</strong> {SERVER_KEEPS}
          </li>
          <li>
            <strong>Attachments</strong> (receipts, statements) stay on this {COMPUTER_WORD} for now.
          </li>
        </ul>
        {keyStep.fields}
        <FormError text={error} />
        <div className="dialog-buttons">
          <button type="button" className="secondary" disabled={busy} onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={busy || !keyStep.ready}>
            {busy ? 'Sharing…' : 'Share'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
