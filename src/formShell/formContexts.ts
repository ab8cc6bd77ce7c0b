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

