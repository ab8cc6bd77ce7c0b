import { createContext, useContext, useState } from 'react';

// Brings the user back to where they were: when they leave a list for a
// record and come back, the list scrolls to the same place and the row they
// clicked pulses briefly. The App root tells this module which spot (page,
// register, record) is current; a click listener remembers the last click.

interface SavedClick {
  spot: string;
  scrollTop: number;
  rowText: string;
  rowPath: number[];
}

const ROW_KINDS = 'tr, li, [data-return-row]';
const BUTTON_KINDS = 'button, a, [role="button"]';
const BACK_LINK = '.back-link, [data-back-link]';
const MAX_ROW_TEXT = 300;
const PATH_FALLBACK_MS = 800;
const GIVE_UP_MS = 3000;
const RETRY_MS = 50;
const PULSE_MS = 2000;

let currentSpot: string | null = null;
let lastClick: SavedClick | null = null;
const savedClicks = new Map<string, SavedClick>();
const spotStates = new Map<string, Map<string, unknown>>();
let listening = false;

function mainArea(): HTMLElement | null {
  return document.querySelector<HTMLElement>('main.main');
}

function rowText(element: Element): string {
  return (element.textContent ?? '').replace(/\s+/g, ' ').trim().slice(0, MAX_ROW_TEXT);
}

function isHeaderRow(element: Element): boolean {
  if (element.tagName !== 'TR') return false;
  if (element.closest('thead')) return true;
  const cells = Array.from(element.children);
  return cells.length > 0 && cells.every((cell) => cell.tagName === 'TH');
}

function isRow(element: Element): boolean {
  return element.matches(ROW_KINDS) && !isHeaderRow(element);
}

function clickedRow(target: Element): Element | null {
  if (target.closest(BACK_LINK)) return null;
  for (let node: Element | null = target; node; node = node.parentElement) {
    if (isRow(node)) return node;
  }
  return target.closest(BUTTON_KINDS);
}

function pathFrom(root: Element, element: Element): number[] {
  const path: number[] = [];
  for (let node: Element | null = element; node && node !== root; node = node.parentElement) {
    if (!node.parentElement) return [];
    path.unshift(Array.prototype.indexOf.call(node.parentElement.children, node));
  }
  return path;
}

function elementAt(root: Element, path: number[]): Element | null {
  let node: Element | null = root;
  for (const index of path) {
    node = node?.children[index] ?? null;
    if (!node) return null;
  }
  return node;
}

function rememberClick(event: MouseEvent): void {
  if (currentSpot === null) return;
  const main = mainArea();
  const target = event.target instanceof Element ? event.target : null;
  const row = target ? clickedRow(target) : null;
  lastClick = {
    spot: currentSpot,
    scrollTop: main?.scrollTop ?? 0,
    rowText: row ? rowText(row) : '',
    rowPath: row && main?.contains(row) ? pathFrom(main, row) : [],
  };
}

export function installSpotMemory(): void {
  if (listening || typeof document === 'undefined') return;
  listening = true;
  document.addEventListener('click', rememberClick, true);
}

// Makes the key the current spot. Answers a function that restores the
// remembered place once the new spot's page has rendered, when there is one;
// that function answers a way to stop trying.
export function enterSpot(key: string): (() => () => void) | undefined {
  installSpotMemory();
  if (key === currentSpot) return undefined;
  if (currentSpot !== null && lastClick?.spot === currentSpot) savedClicks.set(currentSpot, lastClick);
  lastClick = null;
  currentSpot = key;
  const saved = savedClicks.get(key);
  if (!saved) return undefined;
  savedClicks.delete(key);
  return () => restoreSpot(saved);
}

export function forgetSpot(key?: string): void {
  if (key === undefined) {
    savedClicks.clear();
    spotStates.clear();
    lastClick = null;
    return;
  }
  savedClicks.delete(key);
  spotStates.delete(key);
}

function isVisible(element: Element): boolean {
  return (element as HTMLElement).getClientRects().length > 0;
}

function findRow(main: HTMLElement, saved: SavedClick, elapsed: number): Element | null {
  if (saved.rowText) {
    const candidates = main.querySelectorAll(`${ROW_KINDS}, ${BUTTON_KINDS}`);
    for (const candidate of Array.from(candidates)) {
      if (!isHeaderRow(candidate) && isVisible(candidate) && rowText(candidate) === saved.rowText) return candidate;
    }
  }
  if (elapsed > PATH_FALLBACK_MS && saved.rowPath.length > 0) {
    const byPath = elementAt(main, saved.rowPath);
    if (byPath && (isRow(byPath) || byPath.matches(BUTTON_KINDS))) return byPath;
  }
  return null;
}

// The rows that belong together: a register row with its memo line, or every
// row of a line group.
function rowGroup(row: Element): Element[] {
  const group = row.closest('tbody.line-group');
  if (group) return Array.from(group.querySelectorAll('tr'));
  const next = row.nextElementSibling;
  if (row.tagName === 'TR' && next?.classList.contains('memo-line')) return [row, next];
  return [row];
}

function pulse(row: Element): void {
  const rows = rowGroup(row);
  rows.forEach((r) => r.classList.add('return-pulse'));
  window.setTimeout(() => rows.forEach((r) => r.classList.remove('return-pulse')), PULSE_MS);
}

function showRow(main: HTMLElement, row: Element, scrollTop: number): void {
  main.scrollTop = scrollTop;
  const box = row.getBoundingClientRect();
  const area = main.getBoundingClientRect();
  if (box.top < area.top || box.bottom > area.bottom) row.scrollIntoView?.({ block: 'center' });
  pulse(row);
}

function restoreSpot(saved: SavedClick): () => void {
  const started = Date.now();
  let timer: number | undefined;
  let frame: number | undefined;
  let stopped = false;

  const attempt = () => {
    if (stopped) return;
    const main = mainArea();
    const elapsed = Date.now() - started;
    const row = main ? findRow(main, saved, elapsed) : null;
    if (main && row) {
      showRow(main, row, saved.scrollTop);
      return;
    }
    const tallEnough = main ? main.scrollHeight - main.clientHeight >= saved.scrollTop : false;
    if (main && ((!saved.rowText && tallEnough) || elapsed > GIVE_UP_MS)) {
      main.scrollTop = saved.scrollTop;
      return;
    }
    timer = window.setTimeout(attempt, RETRY_MS);
  };

  frame = window.requestAnimationFrame(attempt);
  return () => {
    stopped = true;
    if (frame !== undefined) window.cancelAnimationFrame(frame);
    if (timer !== undefined) window.clearTimeout(timer);
  };
}

// The spot a page is drawn for. The App root enters a spot only after the
// page has rendered, so a page coming back (after a record it opened is
// closed) would otherwise read its state under the record's spot.
export const SpotContext = createContext<string | null>(null);

// A state value that survives leaving the spot and coming back (a filter,
// an open tab).
export function useSpotState<T>(key: string, initial: T): [T, (value: T) => void] {
  const given = useContext(SpotContext);
  const [spot] = useState(() => given ?? currentSpot ?? '');
  const [value, setValue] = useState<T>(() => {
    const states = spotStates.get(spot);
    return states && states.has(key) ? (states.get(key) as T) : initial;
  });
  const update = (next: T) => {
    let states = spotStates.get(spot);
    if (!states) {
      states = new Map();
      spotStates.set(spot, states);
    }
    states.set(key, next);
    setValue(next);
  };
  return [value, update];
}

