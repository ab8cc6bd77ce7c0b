import { useEffect, useState } from 'react';
import { currentCompany } from '../../db';
import { errorText, invoke } from '../../shell';
import { Dialog, showToast, topForm } from '../../ui';
import type { NewAction } from './navSections';
import { isMacPlatform, matchShortcut, shortcutFor } from './shortcuts';

type Prompt = { kind: 'save' } | { kind: 'backup'; companyName: string; unsaved: boolean } | null;

export interface ShortcutKeyHandlerProps {
  onNew: (action: NewAction) => void;
  onSettings: () => void;
  onHelp: () => void;
}

function modalDialogOpen(): boolean {
  return document.querySelector('dialog[open]') !== null;
}

// The application's keyboard shortcuts, on every page. Saving and backing
// up ask first, since a stray key press must not do either.
export function ShortcutKeyHandler({ onNew, onSettings, onHelp }: ShortcutKeyHandlerProps) {
  const [prompt, setPrompt] = useState<Prompt>(null);
  const [busy, setBusy] = useState(false);

  useEffect(() => {
    const isMac = isMacPlatform();
    const onKey = (event: KeyboardEvent) => {
      const shortcut = matchShortcut(event, isMac);
      if (!shortcut) return;
      if (event.target instanceof HTMLElement && event.target.isContentEditable) return;
      event.preventDefault();
      if (event.repeat || modalDialogOpen()) return;
      switch (shortcut.action) {
        case 'save':
          if (topForm()?.isDirty()) setPrompt({ kind: 'save' });
          else showToast(`No unsaved changes here. ${shortcutFor('backup', isMac)} backs up the company file.`);
          return;
        case 'backup':
          void askForBackup(setPrompt);
          return;
        case 'settings':
          onSettings();
          return;
        case 'help':
          onHelp();
          return;
        default:
          onNew(shortcut.action);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [onNew, onSettings, onHelp]);

  const close = () => {
    setPrompt(null);
    setBusy(false);
  };

  const save = async () => {
    setBusy(true);
    try {
      // A form that answers false shows its own problem and stays open.
      await topForm()?.save();
    } catch (e) {
      showToast(`Couldn't save: ${errorText(e)}`, { error: true });
    }
    close();
  };

  const backUp = async () => {
    setBusy(true);
    try {
      await invoke('backup_now');
      showToast('Backed up.');
    } catch (e) {
      showToast(`Couldn't back up: ${errorText(e)}`, { error: true });
    }
    close();
  };

  return (
    <>
      <Dialog open={prompt?.kind === 'save'} onClose={close} className="dialog confirm-dialog">
        <h2 className="dialog-title">Save your changes?</h2>
        <p>This saves what you're working on, the same as the form's Save button.</p>
        <div className="dialog-buttons">
          <button type="button" className="secondary" disabled={busy} onClick={close} data-autofocus>
            Cancel
          </button>
          <button type="button" className="primary" disabled={busy} onClick={() => void save()}>
            {busy ? 'Saving…' : 'Save'}
          </button>
        </div>
      </Dialog>
      <Dialog open={prompt?.kind === 'backup'} onClose={close} className="dialog confirm-dialog">
        {prompt?.kind === 'backup' && (
          <>
            <h2 className="dialog-title">{`Back up ${prompt.companyName}?`}</h2>
            <p>
              This saves a copy of your company file with your other backups.
              {prompt.unsaved && (
                <>
                  {' '}
                  <strong>What you're editing now isn't saved yet</strong>, so it won't be in this backup.
                </>
              )}
            </p>
            <div className="dialog-buttons">
              <button type="button" className="secondary" disabled={busy} onClick={close} data-autofocus>
                Cancel
              </button>
              <button type="button" className="primary" disabled={busy} onClick={() => void backUp()}>
                {busy ? 'Backing up…' : 'Back up'}
              </button>
            </div>
          </>
        )}
      </Dialog>
    </>
  );
}

async function askForBackup(setPrompt: (prompt: Prompt) => void): Promise<void> {
  try {
    const company = await currentCompany();
    if (company.read_only && company.backup_path) {
      showToast("This is a backup you're looking at. Close it to back up your company file.");
      return;
    }
    setPrompt({ kind: 'backup', companyName: company.name, unsaved: Boolean(topForm()?.isDirty()) });
  } catch (e) {
    showToast(errorText(e), { error: true });
  }
}
