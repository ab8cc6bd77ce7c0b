// The sync commands these screens call.
import type { SyncStatus } from '../db';
import { invoke } from '../shell';

export const syncNow = () => invoke<SyncStatus>('sync_now');
