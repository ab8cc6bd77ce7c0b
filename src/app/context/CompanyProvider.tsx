import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { invoke } from '../../shell';
import { CompanyContext, DEFAULT_COMPANY, loadCompany, saveCompany, type CompanyRecord } from '../../companyData';

// The open company's record for every screen: the default until row 1 has
// been read (or when it can't be), then the stored one.
export function CompanyProvider({ children }: { children: ReactNode }) {
  const [company, setCompany] = useState<CompanyRecord>(DEFAULT_COMPANY);

  useEffect(() => {
    let live = true;
    loadCompany().then(
      (record) => live && setCompany(record),
      () => {
        // No company open or an unreadable row: the default stays.
      },
    );
    return () => {
      live = false;
    };
  }, []);

  const save = useCallback(async (record: CompanyRecord) => {
    const clean = await saveCompany(record);
    setCompany(clean);
    // The recent-companies list shows the new name; a failure there must not
    // undo a saved company record.
    invoke('rename_recent_company', { name: clean.name }).catch(() => undefined);
  }, []);

  const value = useMemo(() => ({ company, save }), [company, save]);
  return <CompanyContext.Provider value={value}>{children}</CompanyContext.Provider>;
}
