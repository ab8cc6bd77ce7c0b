// Asks the back end to sync soon after the page's own writes. A burst of
// writes leads to one request, 500 ms after the last of them, so that the
// sync loop wakes once for a whole save rather than once per statement.

import { invoke } from '../shell';

export const SYNC_SOON_DELAY_MS = 500;

let pending: ReturnType<typeof setTimeout> | null = null;

export function syncSoon(): void {
  if (pending !== null) clearTimeout(pending);
  pending = setTimeout(() => {
    pending = null;
    invoke('sync_soon').catch(() => {
      // Nothing to do: the sync loop also wakes on its own timer.
    });
  }, SYNC_SOON_DELAY_MS);
}

// Drops a request still waiting to go, for when the page it was made for is
// gone (between tests, the next test's back end would receive it).
export function cancelSyncSoon(): void {
  if (pending !== null) clearTimeout(pending);
  pending = null;
}
