// The sync status in words, as the indicator and the sharing panel show it.
import type { SyncStatus } from '../db';

// synced_at is Unix seconds.
function clockTime(seconds: number): string {
  return new Date(seconds * 1000).toLocaleTimeString('en-US', { hour: 'numeric', minute: '2-digit' });
}

export function syncStatusText(status: SyncStatus): string {
  switch (status.state) {
    case 'up_to_date':
      return 'Up to date';
    case 'waiting': {
      const waiting = Number(status.waiting ?? 0);
      return waiting === 1 ? '1 change waiting' : `${waiting} changes waiting`;
    }
    case 'offline':
      return status.synced_at != null ? `Offline since ${clockTime(status.synced_at)}` : 'Offline';
    case 'error':
      return 'Not syncing';
    default:
      return '';
  }
}
