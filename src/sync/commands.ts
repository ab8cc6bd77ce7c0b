// The sharing commands and the people requests as the screens call them. A
// refusal rejects with the back end's (or the server's) own sentence.
import { companyRef, serverRequest } from '../account';
import type { SyncStatus } from '../db';
import { invoke } from '../shell';

export const syncStatus = () => invoke<SyncStatus>('sync_status');
export const syncNow = () => invoke<SyncStatus>('sync_now');
export const shareCompany = () => invoke<SyncStatus>('sync_share');

// One company of the account's list on the server.
export interface SharedCompany {
  company_ref: string;
  name: string | null;
  role: string;
  ready: boolean;
  snapshot_size: number | null;
  // The copy this computer keeps already: opening the company switches to it.
  here: string | null;
}

export const sharedCompanies = () => invoke<SharedCompany[]>('sync_shared_companies');

// Downloads the company into "Shared companies" and answers the new file's path.
export const openShared = (ref: string) => invoke<string>('sync_open_shared', { companyRef: ref });

// --- People ------------------------------------------------------------------

export interface Member {
  user_id: number;
  name: string | null;
  email: string;
  role: string;
  ready: boolean;
}

export interface Invitation {
  id: number;
  name: string | null;
  email: string;
  role: string;
  expires_at: string;
}

export interface People {
  you: { user_id: number; role: string };
  members: Member[];
  invitations: Invitation[];
}

// A member who joined without a usable key, as an owner or admin sees them.
export interface WaitingKey {
  user_id: number;
  fingerprint: string;
  changed: boolean;
}

// What joining answers: the company and, when the key came with the
// invitation, ready to open here.
export interface Joined {
  company_ref: string;
  name?: string | null;
  inviter?: string | null;
  email?: string | null;
  role?: string;
  ready: boolean;
}

const companyPath = async () => `/api/sync/${encodeURIComponent(await companyRef())}`;

export const loadPeople = async () => serverRequest<People>('GET', `${await companyPath()}/people`);

const textOrNull = (text: string | null | undefined): string | null => {
  const trimmed = (text ?? '').trim();
  return trimmed === '' ? null : trimmed;
};

export function invitePerson(email: string, name: string | null, role: string, emailCode: boolean) {
  return invoke<{ id: number | null; code: string }>('people_invite', {
    email: email.trim(),
    name: textOrNull(name),
    role,
    emailCode,
  });
}

export const cancelInvitation = async (id: number) => serverRequest('DELETE', `${await companyPath()}/invitations/${id}`);

export const changeRole = async (userId: number, role: string) =>
  serverRequest('PATCH', `${await companyPath()}/people/${userId}`, { role });

export const removePerson = async (userId: number) => serverRequest('DELETE', `${await companyPath()}/people/${userId}`);

export const acceptInvitation = (code: string) => invoke<Joined>('people_accept', { code });

export const waitingKeys = () => invoke<WaitingKey[]>('people_waiting_keys');

export const giveKey = (userId: number, fingerprint: string) => invoke<null>('people_give_key', { userId, fingerprint });

export { accountKeyFingerprint } from '../account';

export const accountKeyPostQuantum = () => invoke<boolean>('account_key_post_quantum');
