import { useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from 'react';
import { currentCompany, useSyncStatus, type CompanyInfo } from '../../db';
import { ReadOnlyContext } from '../../ui/readOnly';

export { useReadOnly, type ReadOnlyContextValue } from '../../ui/readOnly';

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

export function ReadOnlyProvider({ children }: { children: ReactNode }) {
  const [company, setCompany] = useState<CompanyInfo | null>(null);
  const status = useSyncStatus();

  useEffect(() => {
    let live = true;
    currentCompany().then(
      (info) => live && setCompany(info),
      () => {
        // No company record: only a View only role can make the books read-only.
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const why = readOnlyReason(company, status?.role);
  // Marked in the same commit that shows the reason, so write buttons never
  // flash as usable on read-only books.
  useLayoutEffect(() => {
    document.body.classList.toggle('read-only', why !== null);
  }, [why]);

  const value = useMemo(() => ({ readOnly: why !== null, why }), [why]);
  return <ReadOnlyContext.Provider value={value}>{children}</ReadOnlyContext.Provider>;
}
