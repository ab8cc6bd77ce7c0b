import { createContext } from 'react';

// Save-and-new mode lasts through a chain of Save and new saves: the App root
// keeps it, turning it off whenever it opens the form page another way.
export interface SaveAndNewState {
  on: boolean;
  set: (on: boolean) => void;
}

export const SaveAndNewContext = createContext<SaveAndNewState>({ on: false, set: () => undefined });

// True when the form page was opened to make a recurring transaction.
export const RecurringFirstContext = createContext(false);

export const RECURRING_SAVE_LABEL = 'Save and make recurring…';

let lineCounter = 0;

// Gives an editable line a key of its own, and records how much of it was
// already billed.
export function withLineKey<T extends object>(line: T, billed = 0): T & { key: string; billed: number } {
  lineCounter += 1;
  return { ...line, key: `line-${lineCounter}`, billed };
}
