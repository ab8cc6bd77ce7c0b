// The frame of every settings form: its heading, its fields, one error line
// and a Save button that is enabled only while the fields differ from what
// was last saved. Leaving the section with unsaved changes asks first.
import { useState, type ReactNode } from 'react';
import { useReadOnly } from '../companyData';
import { errorText } from '../shell';
import { useUnsavedChanges } from '../ui';

export interface SettingsFormCardProps {
  title: string;
  intro?: ReactNode;
  // A JSON text of the form's values: a change to it makes the form dirty.
  snapshot: string;
  // False while the stored values are read; the values shown when it turns
  // true are the clean ones.
  loaded: boolean;
  save: () => Promise<void>;
  // Writable even in read-only books (the user's own settings live outside them).
  alwaysWritable?: boolean;
  // The values shown were never saved: saving them as they stand confirms
  // them, so Save is enabled without a change.
  unconfirmed?: boolean;
  children: ReactNode;
}

export function SettingsFormCard({ title, intro, snapshot, loaded, save, alwaysWritable = false, unconfirmed = false, children }: SettingsFormCardProps) {
  const { readOnly } = useReadOnly();
  const [saving, setSaving] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // Answers whether the save went through, for the leave-the-page prompt.
  const submit = async (): Promise<boolean> => {
    setError(null);
    setSaving(true);
    try {
      await save();
      markClean();
      return true;
    } catch (e) {
      setError(errorText(e));
      return false;
    } finally {
      setSaving(false);
    }
  };
  const { dirty, markClean } = useUnsavedChanges(snapshot, submit, loaded, alwaysWritable);
  const mayWrite = alwaysWritable || !readOnly;
  const savable = dirty || unconfirmed;

  return (
    <form
      className="screen-card settings-form"
      noValidate
      aria-label={title}
      onSubmit={(event) => {
        event.preventDefault();
        if (savable && !saving && mayWrite) void submit();
      }}
    >
      <h3>{title}</h3>
      {intro && <p className="settings-intro">{intro}</p>}
      {children}
      {error && (
        <p className="form-error" role="alert">
          {error}
        </p>
      )}
      <div className="form-actions">
        <button type="submit" className="primary" disabled={!savable || saving || !mayWrite || !loaded}>
          {saving ? 'Saving…' : 'Save'}
        </button>
      </div>
    </form>
  );
}
