// The people an owner or admin has to give access to: joined, with a key to
// check, and still waiting. Home lists them, so the wait doesn't depend on
// someone opening Settings → People.
import { useEffect, useState } from 'react';
import { useSyncStatus } from '../db';
import { loadPeople, waitingKeys } from './commands';
import { isManager } from './roles';

// Their names (the e-mail address when they gave none), in the server's order.
export async function peopleWaitingForAccess(): Promise<string[]> {
  const [people, waiting] = await Promise.all([loadPeople(), waitingKeys()]);
  const waits = new Set(waiting.map((entry) => entry.user_id));
  return people.members.filter((member) => waits.has(member.user_id)).map((member) => member.name || member.email);
}

// Read again after each pass of a shared company where the user is a
// manager; empty otherwise, and when the server can't be asked.
export function usePeopleWaitingForAccess(): string[] {
  const status = useSyncStatus();
  const [names, setNames] = useState<string[]>([]);
  const manager = status?.shared === true && isManager(status.role);
  const syncedAt = status?.synced_at ?? null;
  useEffect(() => {
    if (!manager) return setNames([]);
    let live = true;
    peopleWaitingForAccess().then(
      (found) => live && setNames(found),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, [manager, syncedAt]);
  return names;
}
