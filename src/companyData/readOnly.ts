import { createContext, useContext } from 'react';
import type { CompanyInfo } from '../db';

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

// Why the open books can't be changed, or null when they can. The first rule
// that holds decides: a View only role beats a backup view, which beats an
// in-use view, which beats a plain read-only open.
export function readOnlyReason(company: CompanyInfo | null, role: string | null | undefined): string | null {
  if (role === 'view_only' || company?.view_only) {
    return "You can view this company's books but not change them: your role is View only.";
  }
  if (!company) return null;
  if (company.backup_path) return "You're looking at a backup, so nothing can be changed here.";
  if (company.in_use_by) {
    return `${company.in_use_by.user} has this company open on ${company.in_use_by.computer}, so it's read-only here.`;
  }
  if (company.read_only) return 'These books are open read-only, so nothing can be changed here.';
  return null;
}
