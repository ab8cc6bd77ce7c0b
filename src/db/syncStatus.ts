// The sync status of the open company as the back end reports it. Screens
// here read only the person's role; the sync screens read the rest.

import { useEffect, useState } from 'react';
import { invoke, listen } from '../shell';
import { setReadOnlyMessage } from './database';

export interface SyncStatus {
  shared?: boolean;
  state?: string;
  waiting?: number;
  synced_at?: number | null; // Unix seconds of the last completed pass
  message?: string | null;
  role?: string | null;
  waiting_since?: string | null;
}

export const VIEW_ONLY_WRITE_MESSAGE =
  "You can view this company's books but not change them: your role is View only. The owner or an admin can change it in Settings → People.";

// Once per page: a View only role makes every refused write say why. Nothing
// sets the message back; the page reloads when the company changes.
let watching = false;
export function watchViewOnlyRole(): void {
  if (watching) return;
  watching = true;
  void listen<SyncStatus | null>('sync-status', (status) => {
    if (status?.role === 'view_only') setReadOnlyMessage(VIEW_ONLY_WRITE_MESSAGE);
  });
}

// The latest status: asked once, then every "sync-status" event. Null until
// the first answer (and while sync isn't available).
export function useSyncStatus(): SyncStatus | null {
  const [status, setStatus] = useState<SyncStatus | null>(null);
  useEffect(() => {
    let live = true;
    invoke<SyncStatus>('sync_status').then(
      (answer) => live && setStatus(answer),
      () => {
        // No status yet: nothing is shared or the engine is not running.
      },
    );
    const stop = listen<SyncStatus>('sync-status', (payload) => live && setStatus(payload));
    return () => {
      live = false;
      void stop.then((unlisten) => unlisten());
    };
  }, []);
  return status;
}
