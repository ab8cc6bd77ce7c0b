// Who may change how the company file is protected: anyone when the company
// isn't shared, otherwise only its owner and its admins.
import { useEffect, useState } from 'react';
import { currentCompany, type SyncStatus } from '../db';
import { invoke, listen } from '../shell';

const MANAGING_ROLES: ReadonlySet<string> = new Set(['owner', 'admin']);

export function mayManageProtection(role: string | null | undefined, viewOnly: boolean): boolean {
  return !viewOnly && (role === null || role === undefined || MANAGING_ROLES.has(role));
}

// Null until both the role and the company have answered, so nothing is
// offered to someone who may not take it up. A status that can't be read
// means the company isn't shared.
export function useMayManage(): boolean | null {
  const [role, setRole] = useState<string | null | undefined>(undefined);
  const [viewOnly, setViewOnly] = useState<boolean | undefined>(undefined);

  useEffect(() => {
    let live = true;
    invoke<SyncStatus | null>('sync_status').then(
      (status) => live && setRole(status?.role ?? null),
      () => live && setRole(null),
    );
    currentCompany().then(
      (company) => live && setViewOnly(company.view_only === true),
      () => live && setViewOnly(false),
    );
    const stop = listen<SyncStatus | null>('sync-status', (status) => live && setRole(status?.role ?? null));
    return () => {
      live = false;
      void stop.then((unlisten) => unlisten());
    };
  }, []);

  if (role === undefined || viewOnly === undefined) return null;
  return mayManageProtection(role, viewOnly);
}
