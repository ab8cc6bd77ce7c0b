import { useEffect, useLayoutEffect, useMemo, useState, type ReactNode } from 'react';
import { currentCompany, useSyncStatus, type CompanyInfo } from '../../db';
import { ReadOnlyContext, readOnlyReason } from '../../companyData';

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
