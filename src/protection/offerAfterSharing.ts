// When the offer to protect the company file may open by itself. On a new
// computer of a shared company it would otherwise be the first thing shown,
// over the start company the program made, before any step towards the
// shared one: while the account has a shared company that isn't on this
// computer yet, the offer waits (the banner still invites protection). A
// shared company's own copy is offered protection once it has opened and
// synced once, when the person's role is known.
import { useEffect, useState } from 'react';
import type { SyncStatus } from '../db';
import { invoke, listen } from '../shell';
import { sharedCompanies } from '../sync';

export function sharedCopyHasSynced(status: SyncStatus | null): boolean {
  return status?.shared !== true || status.synced_at != null;
}

// True when no shared company of the account waits to be opened here; a
// list that can't be read (signed out, offline) holds nothing back.
async function noSharedCompanyToOpenHere(): Promise<boolean> {
  try {
    return (await sharedCompanies()).every((company) => company.here !== null);
  } catch {
    return true;
  }
}

// Null until known; then whether the offer may open now.
export function useOfferMayOpen(): boolean | null {
  const [status, setStatus] = useState<SyncStatus | null | undefined>(undefined);
  const [nothingToOpen, setNothingToOpen] = useState<boolean | null>(null);

  useEffect(() => {
    let live = true;
    invoke<SyncStatus>('sync_status').then(
      (answer) => live && setStatus(answer),
      () => live && setStatus(null),
    );
    const stop = listen<SyncStatus>('sync-status', (payload) => live && setStatus(payload));
    return () => {
      live = false;
      void stop.then((unlisten) => unlisten());
    };
  }, []);

  const known = status !== undefined;
  const shared = status?.shared === true;
  useEffect(() => {
    if (!known || shared) return;
    let live = true;
    void noSharedCompanyToOpenHere().then((nothing) => live && setNothingToOpen(nothing));
    return () => {
      live = false;
    };
  }, [known, shared]);

  if (status === undefined) return null;
  if (shared) return sharedCopyHasSynced(status);
  return nothingToOpen;
}
