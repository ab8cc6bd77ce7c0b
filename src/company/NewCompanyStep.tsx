import { useState, type FormEvent } from 'react';
import { openCompanyFile, reloadPage } from '../app/gates/openCompany';
import { frameParts } from '../app/root/frameParts';
import { openDialog } from '../shell';
import { COMPANY_FILE_FILTERS } from './fileNames';
import { createCompanyFile } from './createCompany';
import { useBusyAction } from './useBusyAction';

// The welcome dialog's last step: the first company, an existing file, or
// just a look around the sample books.
export function NewCompanyStep({ onDone }: { onDone: () => void }) {
  const [name, setName] = useState('');
  const [joining, setJoining] = useState(false);
  const { busy, error, run } = useBusyAction();
  const trimmed = name.trim();
  const JoinCompanyDialog = frameParts.JoinCompanyDialog;

  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (trimmed === '') return;
    void run(async () => {
      if (await createCompanyFile(trimmed)) onDone();
    });
  };

  const openExisting = () =>
    run(async () => {
      const answer = await openDialog({ filters: COMPANY_FILE_FILTERS });
      const path = Array.isArray(answer) ? answer[0] : answer;
      if (!path) return;
      await openCompanyFile(path);
      onDone();
      reloadPage();
    });

  return (
    <form className="welcome-step always-writable" onSubmit={submit}>
      <h2 className="dialog-title">Start your company</h2>
      <label className="field">
        <span>Company name</span>
        <input value={name} placeholder="e.g. Acme Widgets, Inc." onChange={(e) => setName(e.target.value)} data-autofocus />
      </label>
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <div className="welcome-links">
        <button type="button" className="link-button" disabled={busy} onClick={openExisting}>
          Open a company file…
        </button>
        {JoinCompanyDialog && (
          <button type="button" className="link-button" disabled={busy} onClick={() => setJoining(true)}>
            Join with an invitation code…
          </button>
        )}
        <button type="button" className="link-button" onClick={onDone}>
          Just look around
        </button>
      </div>
      <div className="dialog-buttons">
        <button type="submit" className="primary" disabled={busy || trimmed === ''}>
          {busy ? 'One moment…' : 'Save file…'}
        </button>
      </div>
      {JoinCompanyDialog && joining && <JoinCompanyDialog joining onClose={() => setJoining(false)} />}
    </form>
  );
}
