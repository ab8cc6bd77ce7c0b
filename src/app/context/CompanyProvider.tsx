import { useCallback, useEffect, useMemo, useState, type ReactNode } from 'react';
import { invoke } from '../../shell';
import { CompanyContext, DEFAULT_COMPANY, loadCompany, saveCompany, type CompanyRecord } from '../../companyData';

// Before row 1 is read the name is blank, so that the top bar never shows the
// default name over a company called otherwise.
const NOT_YET_READ: CompanyRecord = Object.freeze({ ...DEFAULT_COMPANY, name: '' });

// The open company's record for every screen: blank until row 1 has been read,
// then the stored one (the default when it can't be read).
export function CompanyProvider({ children }: { children: ReactNode }) {
  const [company, setCompany] = useState<CompanyRecord>(NOT_YET_READ);

  useEffect(() => {
    let live = true;
    loadCompany().then(
      (record) => live && setCompany(record),
      () => {
        // No company open or an unreadable row.
        if (live) setCompany(DEFAULT_COMPANY);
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
