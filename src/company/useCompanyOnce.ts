import { useEffect, useState } from 'react';
import { currentCompany, type CompanyInfo } from '../db';

// The open company as read once per page load; a failure counts as none.
// Every change of company reloads the page, so once is enough.
export function useCompanyOnce(): CompanyInfo | null {
  const [company, setCompany] = useState<CompanyInfo | null>(null);
  useEffect(() => {
    let live = true;
    currentCompany().then(
      (info) => live && setCompany(info),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);
  return company;
}
