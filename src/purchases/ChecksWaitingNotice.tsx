import { useState } from 'react';
import { useQuery } from '../ui';
import { checksWaiting } from './checks';
import { waitingBanner } from './printChecks';
import { PrintChecksDialog } from './PrintChecksDialog';

// "{n} checks are waiting to print" with the button that prints them; the
// host hears the dialog's closing sentence.
export function ChecksWaitingNotice({ onPrinted }: { onPrinted?: (message: string | null) => void }) {
  const [reload, setReload] = useState(0);
  const [open, setOpen] = useState(false);
  const state = useQuery(() => checksWaiting(), [reload]);
  const text = state.status === 'ok' ? waitingBanner(state.data) : null;
  return (
    <>
      {text && (
        <div className="notice checks-waiting" role="status">
          <span>{text}</span>{' '}
          <button type="button" className="secondary" onClick={() => setOpen(true)}>
            Print checks
          </button>
        </div>
      )}
      {open && (
        <PrintChecksDialog
          onClose={(message) => {
            setOpen(false);
            setReload((n) => n + 1);
            onPrinted?.(message);
          }}
        />
      )}
    </>
  );
}
