import { useEffect, useState } from 'react';
import { createPortal } from 'react-dom';
import { createRoot, type Root } from 'react-dom/client';
import './ui.css';

export const TOAST_STACK_ID = 'toast-stack';
export const TOAST_DURATION_MS = 6000;

export interface ToastAction {
  label: string;
  onClick: () => void;
}

export interface ToastProps {
  message: string;
  onDismiss: () => void;
  action?: ToastAction;
  error?: boolean;
}

// All toasts share one stack at the end of the body, created on first use.
export function toastStack(): HTMLElement {
  let stack = document.getElementById(TOAST_STACK_ID);
  if (!stack) {
    stack = document.createElement('div');
    stack.id = TOAST_STACK_ID;
    stack.className = TOAST_STACK_ID;
    document.body.appendChild(stack);
  }
  return stack;
}

// A short notice. Ordinary toasts go away by themselves after six seconds
// (counted again when the message changes); error toasts stay until the
// user dismisses them, so a failure is never missed.
export function Toast({ message, onDismiss, action, error = false }: ToastProps) {
  const [stack] = useState(toastStack);
  useEffect(() => {
    if (error) return undefined;
    const timer = window.setTimeout(onDismiss, TOAST_DURATION_MS);
    return () => window.clearTimeout(timer);
    // Only a new message restarts the countdown, not a new callback.
  }, [message, error]);

  return createPortal(
    <div
      className={error ? 'toast toast-error' : 'toast'}
      role={error ? 'alert' : 'status'}
      aria-live={error ? 'assertive' : 'polite'}
    >
      <span className="toast-message">{message}</span>
      {action && (
        <button
          type="button"
          className="link-button toast-action"
          onClick={() => {
            action.onClick();
            onDismiss();
          }}
        >
          {action.label}
        </button>
      )}
      <button type="button" className="toast-close" aria-label="Dismiss" onClick={onDismiss}>
        ×
      </button>
    </div>,
    stack,
  );
}

export interface ShowToastOptions {
  action?: ToastAction;
  error?: boolean;
}

interface ShownToast extends ShowToastOptions {
  id: number;
  message: string;
}

// showToast lets code without a place in the page tree (a save handler, a
// background check) tell the user something. Its toasts are drawn by a small
// root of their own, kept inside the toast stack.
let shown: ShownToast[] = [];
let nextToastId = 1;
let toastRoot: Root | null = null;

function renderShownToasts(): void {
  if (!toastRoot) {
    const host = document.createElement('div');
    host.className = 'toast-host';
    toastStack().appendChild(host);
    toastRoot = createRoot(host);
  }
  toastRoot.render(
    <>
      {shown.map((toast) => (
        <Toast
          key={toast.id}
          message={toast.message}
          action={toast.action}
          error={toast.error}
          onDismiss={() => dismissToast(toast.id)}
        />
      ))}
    </>,
  );
}

export function showToast(message: string, options: ShowToastOptions = {}): number {
  const id = nextToastId++;
  shown = [...shown, { id, message, ...options }];
  renderShownToasts();
  return id;
}

export function dismissToast(id: number): void {
  if (!shown.some((toast) => toast.id === id)) return;
  shown = shown.filter((toast) => toast.id !== id);
  renderShownToasts();
}
