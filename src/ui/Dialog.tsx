import {
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type FormEvent,
  type KeyboardEvent,
  type MouseEvent,
  type ReactNode,
} from 'react';
import { createPortal } from 'react-dom';
import './ui.css';

export interface DialogProps {
  open: boolean;
  onClose: () => void;
  className?: string;
  // A dialog whose changes are already saved closes without asking.
  saved?: boolean;
  children?: ReactNode;
}

// Elements marked data-autofocus take the focus when the dialog opens; React's
// own autoFocus runs before the dialog is shown and would be lost.
const AUTOFOCUS = '[data-autofocus]';

function showDialog(element: HTMLDialogElement): void {
  if (element.open) return;
  if (typeof element.showModal === 'function') element.showModal();
  else element.setAttribute('open', '');
}

function hideDialog(element: HTMLDialogElement): void {
  if (!element.open) return;
  if (typeof element.close === 'function') element.close();
  else element.removeAttribute('open');
}

// The dialog's title names it for assistive technology and for tests: the
// element marked dialog-title, else its first heading. Steps of a dialog may
// change the title, so it is found again whenever the content changes.
const TITLE = '.dialog-title, h1, h2';

function labelByTitle(element: HTMLDialogElement, fallbackId: string): void {
  const title = element.querySelector<HTMLElement>('.dialog-title') ?? element.querySelector<HTMLElement>(TITLE);
  if (!title) {
    element.removeAttribute('aria-labelledby');
    return;
  }
  if (!title.id) title.id = fallbackId;
  if (element.getAttribute('aria-labelledby') !== title.id) element.setAttribute('aria-labelledby', title.id);
}

function outsideBox(element: HTMLElement, event: MouseEvent): boolean {
  if (event.target !== element) return false;
  const box = element.getBoundingClientRect();
  return (
    event.clientX < box.left ||
    event.clientX > box.right ||
    event.clientY < box.top ||
    event.clientY > box.bottom
  );
}

// The modal dialog of the application. Once the user has typed or chosen
// something in it, closing it by Escape, by clicking outside or by a Cancel
// button (data-dismiss) asks "Discard your changes?" first.
export function Dialog({ open, onClose, className = 'dialog', saved = false, children }: DialogProps) {
  const ref = useRef<HTMLDialogElement>(null);
  const touched = useRef(false);
  const pressStartedOutside = useRef(false);
  const [confirming, setConfirming] = useState(false);
  const titleId = `${useId()}-title`;

  useLayoutEffect(() => {
    const element = ref.current;
    if (!element || !open) return undefined;
    labelByTitle(element, titleId);
    const watcher = new MutationObserver(() => labelByTitle(element, titleId));
    watcher.observe(element, { childList: true, subtree: true });
    return () => watcher.disconnect();
  }, [open, titleId]);

  useLayoutEffect(() => {
    const element = ref.current;
    if (!element) return;
    if (open) {
      touched.current = false;
      setConfirming(false);
      showDialog(element);
      element.querySelector<HTMLElement>(AUTOFOCUS)?.focus();
    } else {
      hideDialog(element);
    }
  }, [open]);

  // Removing the element while it is shown would leave the page inert.
  useEffect(() => {
    const element = ref.current;
    return () => {
      if (element) hideDialog(element);
    };
  }, []);

  const mustAsk = () => touched.current && !saved;

  const requestClose = () => {
    if (mustAsk()) setConfirming(true);
    else onClose();
  };

  const markTouched = () => {
    touched.current = true;
  };

  const onKeyDown = (event: KeyboardEvent<HTMLDialogElement>) => {
    if (event.key !== 'Escape' || event.defaultPrevented) return;
    event.preventDefault();
    event.stopPropagation();
    if (confirming) setConfirming(false);
    else requestClose();
  };

  const onMouseDown = (event: MouseEvent<HTMLDialogElement>) => {
    pressStartedOutside.current = outsideBox(event.currentTarget, event);
    const target = event.target as Element;
    if (target.closest?.('[role="option"], [role="radio"]')) markTouched();
  };

  const onClick = (event: MouseEvent<HTMLDialogElement>) => {
    const startedOutside = pressStartedOutside.current;
    pressStartedOutside.current = false;
    if (startedOutside && outsideBox(event.currentTarget, event)) {
      if (!confirming) requestClose();
    }
  };

  // A Cancel button of a changed dialog must not close it unasked.
  const onClickCapture = (event: MouseEvent<HTMLDialogElement>) => {
    const target = event.target as Element;
    if (target.closest?.('[data-dismiss]') && mustAsk()) {
      event.preventDefault();
      event.stopPropagation();
      setConfirming(true);
    }
  };

  return createPortal(
    <dialog
      ref={ref}
      className={className}
      onKeyDown={onKeyDown}
      // The browser's own Escape handling would close the dialog unasked.
      onCancel={(event) => event.preventDefault()}
      onMouseDown={onMouseDown}
      onClick={onClick}
      onClickCapture={onClickCapture}
      onInput={markTouched}
      onChange={markTouched}
      onSubmit={(event: FormEvent) => event.stopPropagation()}
    >
      {open && children}
      {open && confirming && (
        <DiscardOverlay
          onKeep={() => setConfirming(false)}
          onDiscard={() => {
            setConfirming(false);
            onClose();
          }}
        />
      )}
    </dialog>,
    document.body,
  );
}

function DiscardOverlay({ onKeep, onDiscard }: { onKeep: () => void; onDiscard: () => void }) {
  return (
    <div className="discard-overlay" role="alertdialog" aria-label="Discard changes?" aria-modal="true">
      <div className="discard-box">
        <p>Discard your changes?</p>
        <div className="dialog-buttons">
          <button type="button" className="secondary" autoFocus onClick={onKeep}>
            Keep editing
          </button>
          <button type="button" className="danger" onClick={onDiscard}>
            Discard
          </button>
        </div>
      </div>
    </div>
  );
}

export interface ConfirmDialogProps {
  open: boolean;
  title: string;
  body: ReactNode;
  confirmLabel: string;
  danger?: boolean;
  busy?: boolean;
  onConfirm: () => void;
  onCancel: () => void;
}

// Asks before an action; Cancel has the focus so that Enter never confirms
// by accident.
export function ConfirmDialog({
  open,
  title,
  body,
  confirmLabel,
  danger = false,
  busy = false,
  onConfirm,
  onCancel,
}: ConfirmDialogProps) {
  return (
    <Dialog open={open} onClose={busy ? () => undefined : onCancel} className="dialog confirm-dialog" saved>
      <h2 className="dialog-title">{title}</h2>
      <div className="dialog-body">{body}</div>
      <div className="dialog-buttons">
        <button type="button" className="secondary" data-autofocus disabled={busy} onClick={onCancel}>
          Cancel
        </button>
        <button
          type="button"
          className={danger ? 'danger' : 'primary'}
          disabled={busy}
          onClick={onConfirm}
        >
          {busy ? 'Working…' : confirmLabel}
        </button>
      </div>
    </Dialog>
  );
}
