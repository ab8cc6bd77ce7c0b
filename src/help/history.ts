// Where the reader has been in the guides, for "← Back to …".
import { useCallback, useState } from 'react';
import type { HelpTarget } from './types';

const sameSection = (a: HelpTarget, b: HelpTarget) => a.guide === b.guide && (a.section ?? null) === (b.section ?? null);

// The same guide and section changes nothing; another section of the same
// guide takes the top's place; another guide goes on top.
export function nextHistory(stack: HelpTarget[], target: HelpTarget): HelpTarget[] {
  const top = stack[stack.length - 1];
  if (sameSection(top, target)) return stack;
  if (top.guide === target.guide) return [...stack.slice(0, -1), target];
  return [...stack, target];
}

export function historyBack(stack: HelpTarget[]): HelpTarget[] {
  return stack.length > 1 ? stack.slice(0, -1) : stack;
}

export interface HelpHistory {
  current: HelpTarget;
  previous: HelpTarget | null;
  // Counts every show, so showing the section already open scrolls to it again.
  shown: number;
  show: (target: HelpTarget) => void;
  back: () => void;
}

export function useHelpHistory(first: HelpTarget): HelpHistory {
  const [state, setState] = useState({ stack: [first], shown: 0 });
  const show = useCallback((target: HelpTarget) => setState((s) => ({ stack: nextHistory(s.stack, target), shown: s.shown + 1 })), []);
  const back = useCallback(() => setState((s) => ({ stack: historyBack(s.stack), shown: s.shown + 1 })), []);
  const { stack, shown } = state;
  return { current: stack[stack.length - 1], previous: stack.length > 1 ? stack[stack.length - 2] : null, shown, show, back };
}
