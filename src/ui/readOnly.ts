import { createContext, useContext } from 'react';

// Whether the open books can be changed, and why not. Widgets read it to mark
// write actions; the app's provider fills it from the company and its role.
export interface ReadOnlyContextValue {
  readOnly: boolean;
  why: string | null;
}

export const ReadOnlyContext = createContext<ReadOnlyContextValue>({ readOnly: false, why: null });

export function useReadOnly(): ReadOnlyContextValue {
  return useContext(ReadOnlyContext);
}
