// Three behaviours that hold on every screen, installed once on the document
// rather than in each form.
import { formatMoney, isMoneyExpression, parseMoney } from '../../format';

// Leaving a money field that holds calculator text (12.50*3) replaces the
// text with the amount. Quantities opt out with data-not-money.
export function installMoneyFieldEvaluation(doc: Document = document): () => void {
  const onFocusOut = (event: FocusEvent) => {
    const input = event.target;
    if (!(input instanceof HTMLInputElement)) return;
    if (input.inputMode !== 'decimal' || input.hasAttribute('data-not-money')) return;
    const cleaned = input.value.trim().replace(/[$,\s]/g, '');
    if (cleaned === '' || !isMoneyExpression(cleaned)) return;
    const cents = parseMoney(input.value);
    if (cents === null) return;
    setNativeValue(input, formatMoney(cents, false));
    input.dispatchEvent(new Event('input', { bubbles: true }));
  };
  doc.addEventListener('focusout', onFocusOut, true);
  return () => doc.removeEventListener('focusout', onFocusOut, true);
}

// React tracks an input's value through the element's own setter; going
// through the prototype's setter makes the following input event count.
function setNativeValue(input: HTMLInputElement, value: string): void {
  const setter = Object.getOwnPropertyDescriptor(HTMLInputElement.prototype, 'value')?.set;
  if (setter) setter.call(input, value);
  else input.value = value;
}

const NON_TEXT_INPUTS = new Set(['checkbox', 'radio', 'button', 'submit', 'reset', 'file']);

// Enter in a field of a long form must not save it half filled in. Sign-in
// style forms (with a password, as a password field or one drawn with dots,
// data-password) and forms marked data-enter-submits keep it.
export function installEnterGuard(doc: Document = document): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (event.key !== 'Enter' || event.isComposing || event.metaKey || event.ctrlKey) return;
    const input = event.target;
    if (!(input instanceof HTMLInputElement) || NON_TEXT_INPUTS.has(input.type)) return;
    const form = input.form;
    if (!form || form.hasAttribute('data-enter-submits')) return;
    if (form.querySelector('input[type="password"], input[data-password]')) return;
    event.preventDefault();
  };
  doc.addEventListener('keydown', onKeyDown, true);
  return () => doc.removeEventListener('keydown', onKeyDown, true);
}

// Cmd/Ctrl+P prints the page through its own print button, never the web
// view's print dialog of the whole window.
export function installPrintShortcut(win: Window = window): () => void {
  const onKeyDown = (event: KeyboardEvent) => {
    if (!(event.metaKey || event.ctrlKey) || event.altKey || event.shiftKey) return;
    if (event.key.toLowerCase() !== 'p') return;
    event.preventDefault();
    const buttons = win.document.querySelectorAll<HTMLButtonElement>('button[data-print-shortcut]');
    const button = [...buttons].find((b) => !b.disabled && isVisible(b));
    button?.click();
  };
  win.addEventListener('keydown', onKeyDown);
  return () => win.removeEventListener('keydown', onKeyDown);
}

// A hidden element (display: none, or inside a hidden kept-alive page) has
// no layout parent. jsdom lays nothing out, so there the hidden attribute
// of an ancestor decides.
function isVisible(element: HTMLElement): boolean {
  if (element.closest('[hidden]')) return false;
  if (typeof navigator !== 'undefined' && /jsdom/i.test(navigator.userAgent)) return true;
  return element.offsetParent !== null || getComputedStyle(element).position === 'fixed';
}
