// The stand-in for the native open and save panels in browser mode, where
// the page has no access to the computer's file panels: a small modal that
// asks for the path as text. Built with plain DOM so that it works before
// (and independently of) the React tree. It is a modal <dialog> of its own,
// so it opens above any modal dialog the page already shows (a save asked for
// from inside a dialog would otherwise sit beneath it, out of reach).

import './pathDialog.css';

export interface PathRequest {
  title: string;
  defaultPath?: string;
  // A line under the title, such as the kinds of file expected.
  hint?: string;
}

let dialogCount = 0;

// Answers the trimmed path the user typed, or null when they cancelled or
// left the field empty.
export function askForPath(request: PathRequest): Promise<string | null> {
  return new Promise((resolve) => {
    const dialog = buildDialog(request);
    const shieldedSiblings = shieldPage();
    const previousFocus = document.activeElement as HTMLElement | null;
    document.body.append(dialog.layer);
    if (typeof dialog.layer.showModal === 'function') dialog.layer.showModal();
    else dialog.layer.setAttribute('open', '');
    dialog.input.focus();
    const [start, end] = nameRange(dialog.input.value);
    dialog.input.setSelectionRange(start, end);

    let finished = false;
    const finish = (answer: string | null) => {
      if (finished) return;
      finished = true;
      if (dialog.layer.open && typeof dialog.layer.close === 'function') dialog.layer.close();
      dialog.layer.remove();
      for (const element of shieldedSiblings) element.removeAttribute('inert');
      previousFocus?.focus?.();
      resolve(answer);
    };
    dialog.form.addEventListener('submit', (event) => {
      event.preventDefault();
      const path = dialog.input.value.trim();
      finish(path === '' ? null : path);
    });
    dialog.cancel.addEventListener('click', () => finish(null));
    // A modal <dialog> closes itself on Escape: that is a cancel too.
    dialog.layer.addEventListener('cancel', (event) => {
      event.preventDefault();
      finish(null);
    });
    dialog.layer.addEventListener('keydown', (event) => {
      if (event.key !== 'Escape') return;
      event.preventDefault();
      event.stopPropagation();
      finish(null);
    });
  });
}

// What typing replaces at first: the file name without its extension, as a
// native save panel selects it, so the folder in front of it stays; after a
// folder alone, nothing (the caret waits at the end); a text without a folder
// is selected whole.
export function nameRange(path: string): [number, number] {
  const nameStart = path.lastIndexOf('/') + 1;
  if (nameStart === 0) return [0, path.length];
  const dot = path.lastIndexOf('.');
  return [nameStart, dot > nameStart ? dot : path.length];
}

interface PathDialogElements {
  layer: HTMLDialogElement;
  form: HTMLFormElement;
  input: HTMLInputElement;
  cancel: HTMLButtonElement;
}

function buildDialog(request: PathRequest): PathDialogElements {
  const id = `shell-path-dialog-${++dialogCount}`;
  // The layer is also the dimmed backdrop that centres the box.
  const layer = element('dialog', 'shell-path-backdrop');
  layer.setAttribute('aria-modal', 'true');
  layer.setAttribute('aria-labelledby', `${id}-title`);
  const box = element('div', 'shell-path-dialog');

  // Forms that must work on read-only books carry "always-writable"; Enter
  // in this field is meant to confirm, hence "data-enter-submits".
  const form = element('form', 'always-writable');
  form.setAttribute('data-enter-submits', '');
  form.noValidate = true;

  const heading = element('h2', 'shell-path-title', request.title);
  heading.id = `${id}-title`;
  form.append(heading);
  if (request.hint) form.append(element('p', 'shell-path-hint', request.hint));

  const label = element('label', 'shell-path-label', 'Path');
  label.htmlFor = `${id}-input`;
  const input = element('input', 'shell-path-input');
  input.id = `${id}-input`;
  input.type = 'text';
  input.name = 'path';
  input.autocomplete = 'off';
  input.spellcheck = false;
  input.value = request.defaultPath ?? '';

  const cancel = element('button', 'shell-path-cancel', 'Cancel');
  cancel.type = 'button';
  const ok = element('button', 'shell-path-ok', 'OK');
  ok.type = 'submit';
  const buttons = element('div', 'shell-path-buttons');
  buttons.append(cancel, ok);

  form.append(label, input, buttons);
  box.append(form);
  layer.append(box);
  return { layer, form, input, cancel };
}

// Makes the rest of the page inert while the dialog is open, so that it is
// truly modal; answers the elements it changed, to undo exactly those.
function shieldPage(): Element[] {
  const changed: Element[] = [];
  for (const child of Array.from(document.body.children)) {
    if (child.hasAttribute('inert') || child.classList.contains('shell-path-backdrop')) continue;
    child.setAttribute('inert', '');
    changed.push(child);
  }
  return changed;
}

function element<K extends keyof HTMLElementTagNameMap>(
  tag: K,
  className: string,
  text?: string,
): HTMLElementTagNameMap[K] {
  const node = document.createElement(tag);
  if (className) node.className = className;
  if (text !== undefined) node.textContent = text;
  return node;
}
