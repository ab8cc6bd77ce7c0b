import { useState, type FormEvent } from 'react';
import { Dialog } from '../ui';

export interface NewCompanyDialogProps {
  onClose: () => void;
  onCreate: (name: string) => void;
}

// Asks for the new company's name; where its file goes is asked next.
export function NewCompanyDialog({ onClose, onCreate }: NewCompanyDialogProps) {
  const [name, setName] = useState('');
  const trimmed = name.trim();
  const submit = (event: FormEvent) => {
    event.preventDefault();
    if (trimmed !== '') onCreate(trimmed);
  };
  return (
    <Dialog open onClose={onClose} saved>
      <form className="always-writable" onSubmit={submit}>
        <h2 className="dialog-title">New company</h2>
        <label className="field">
          <span>Company name</span>
          <input value={name} placeholder="e.g. Acme Widgets, Inc." onChange={(e) => setName(e.target.value)} data-autofocus />
        </label>
        <p className="muted">Next you'll choose where to save its company file. It starts with the standard chart of accounts.</p>
        <div className="dialog-buttons">
          <button type="button" className="secondary" onClick={onClose}>
            Cancel
          </button>
          <button type="submit" className="primary" disabled={trimmed === ''}>
            Save file…
          </button>
        </div>
      </form>
    </Dialog>
  );
}
