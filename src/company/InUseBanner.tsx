import { useEffect, useState } from 'react';
import type { InUse } from '../db';
import { listen } from '../shell';
import { ConfirmDialog } from '../ui';
import { sinceText } from './fileNames';
import { openAndReload } from './openAndReload';
import { useCompanyOnce } from './useCompanyOnce';
import './company.css';

function openHelp() {
  window.dispatchEvent(new CustomEvent('wendrosil:help', { detail: { guide: 'shared-folder', section: 'read-only' } }));
}

// One company file open on two computers: either this window shows it
// read-only because another computer has it, or another computer has just
// taken it while it is open here for changes.
export function InUseBanner() {
  const company = useCompanyOnce();
  const [taken, setTaken] = useState<InUse | null>(null);
  const [asking, setAsking] = useState(false);

  useEffect(() => {
    let live = true;
    let stop: (() => void) | null = null;
    void listen<InUse>('company-taken', (payload) => live && setTaken(payload)).then((unlisten) => {
      if (live) stop = unlisten;
      else unlisten();
    });
    return () => {
      live = false;
      stop?.();
    };
  }, []);

  if (!company) return null;
  const holder = company.in_use_by ?? taken;
  if (!holder) return null;

  if (company.in_use_by) {
    return (
      <div className="banner banner-status" role="status">
        <span className="banner-text">
          <strong>
            {holder.user} has this company open on {holder.computer}
          </strong>{' '}
          (since {sinceText(holder.since)}). You're seeing it read-only, as it was when you opened it, so neither of you loses changes.
          <button type="button" className="help-dot" title="About using one company file on more than one computer" onClick={openHelp}>
            ?
          </button>
        </span>
        <span className="banner-actions">
          <button type="button" className="secondary" onClick={() => setAsking(true)}>
            Open anyway…
          </button>
          <button type="button" className="primary" onClick={() => openAndReload(company.path)}>
            Check again
          </button>
        </span>
        <ConfirmDialog
          open={asking}
          title="Open it for changes anyway?"
          body={`Only if you're sure it's closed on ${holder.computer} (it's switched off, or Wendrosil crashed there). If both of you make changes, one set will be lost when the file syncs.`}
          confirmLabel="Open anyway"
          danger
          onConfirm={() => {
            setAsking(false);
            openAndReload(company.path, true);
          }}
          onCancel={() => setAsking(false)}
        />
      </div>
    );
  }

  return (
    <div className="banner banner-alert" role="alert">
      <span className="banner-text">
        <strong>
          {holder.user} just opened this company on {holder.computer}.
        </strong>{' '}
        If you both make changes, one set will be lost. Switch to read-only and let them finish, or ask them to close it.
      </span>
      <span className="banner-actions">
        <button type="button" className="primary" onClick={() => openAndReload(company.path)}>
          Switch to read-only
        </button>
      </span>
    </div>
  );
}
