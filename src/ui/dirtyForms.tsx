import { useEffect, useLayoutEffect, useRef, useState } from 'react';
import { Dialog } from './Dialog';

// Forms with unsaved changes register here, newest last. Before the user
// leaves a page, guardNavigation asks the top form whether it has changes
// and, if so, lets the user save, throw them away or stay.

export interface DirtyForm {
  isDirty: () => boolean;
  // Answers false when saving failed; no answer counts as success.
  save: () => Promise<boolean | void> | boolean | void;
}

type LeavePrompt = (pendingStep: () => void) => void;

const forms: DirtyForm[] = [];
let leavePrompt: LeavePrompt | null = null;

export function registerDirtyForm(form: DirtyForm): () => void {
  forms.push(form);
  return () => {
    const index = forms.indexOf(form);
    if (index >= 0) forms.splice(index, 1);
  };
}

export function topForm(): DirtyForm | undefined {
  return forms[forms.length - 1];
}

export function dropTopForm(): void {
  forms.pop();
}

export function setLeavePrompt(prompt: LeavePrompt | null): void {
  leavePrompt = prompt;
}

function guarded(action: () => void, dropForm: boolean): void {
  const form = topForm();
  if (!form || !form.isDirty() || !leavePrompt) {
    action();
    return;
  }
  leavePrompt(() => {
    if (dropForm) {
      const index = forms.indexOf(form);
      if (index >= 0) forms.splice(index, 1);
    }
    action();
  });
}

// Runs the action at once, or after the user has dealt with the top form's
// unsaved changes; the form is then forgotten (its page is going away).
export function guardNavigation(action: () => void): void {
  guarded(action, true);
}

// The same question, for an action that leaves the form in place.
export function askBeforeLeaving(action: () => void): void {
  guarded(action, false);
}

function booksAreReadOnly(): boolean {
  return document.body.classList.contains('read-only');
}

// Tracks whether a form differs from its last clean state. The snapshot is
// compared with !==, so callers pass a serialised copy of their state. On
// read-only books a form never counts as unsaved unless it is always writable.
export function useUnsavedChanges(
  snapshot: unknown,
  save: DirtyForm['save'],
  resetKey?: unknown,
  alwaysWritable = false,
): { dirty: boolean; markClean: () => void } {
  const [clean, setClean] = useState(snapshot);
  const current = useRef(snapshot);
  const cleanRef = useRef(clean);
  const saveRef = useRef(save);
  current.current = snapshot;
  cleanRef.current = clean;
  saveRef.current = save;

  // A new resetKey (a record just loaded) makes the loaded state the clean
  // one before the browser can hand the page another event: with a passive
  // effect, a click landing between the render and the effect found the form
  // "changed" and asked to save it.
  const firstReset = useRef(true);
  useLayoutEffect(() => {
    if (firstReset.current) {
      firstReset.current = false;
      return;
    }
    cleanRef.current = current.current;
    setClean(current.current);
  }, [resetKey]);

  useEffect(
    () =>
      registerDirtyForm({
        isDirty: () => current.current !== cleanRef.current && (alwaysWritable || !booksAreReadOnly()),
        save: () => saveRef.current(),
      }),
    // Registered once, at mount; it reads the latest values through refs.
    [],
  );

  const markClean = () => {
    cleanRef.current = current.current;
    setClean(current.current);
  };
  return { dirty: snapshot !== clean, markClean };
}

// The save-before-leaving prompt, mounted once by the App root.
export function SaveBeforeLeavingDialog() {
  const [pending, setPending] = useState<(() => void) | null>(null);
  const [saving, setSaving] = useState(false);

  useEffect(() => {
    setLeavePrompt((step) => setPending(() => step));
    return () => setLeavePrompt(null);
  }, []);

  const finish = (step: (() => void) | null) => {
    setPending(null);
    step?.();
  };

  const save = async () => {
    const step = pending;
    setSaving(true);
    let ok = true;
    try {
      ok = (await topForm()?.save()) !== false;
    } catch {
      ok = false;
    } finally {
      setSaving(false);
    }
    finish(ok ? step : null);
  };

  return (
    <Dialog open={pending !== null} onClose={() => setPending(null)} className="dialog leave-dialog" saved>
      <h2 className="dialog-title">Save changes before leaving?</h2>
      <p className="dialog-body">This form has changes that haven't been saved.</p>
      <div className="dialog-buttons">
        <button type="button" className="secondary" disabled={saving} onClick={() => finish(pending)}>
          Don't save
        </button>
        <button type="button" className="secondary" data-autofocus disabled={saving} onClick={() => setPending(null)}>
          Keep editing
        </button>
        <button type="button" className="primary" disabled={saving} onClick={save}>
          {saving ? 'Saving…' : 'Save'}
        </button>
      </div>
    </Dialog>
  );
}
