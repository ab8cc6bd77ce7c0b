import { useCallback, useEffect, useState } from 'react';
import { useCompany } from '../companyData';
import { useSyncStatus } from '../db';
import { errorText } from '../shell';
import { COMPUTER_WORD } from '../ui';
import { accountKeyFingerprint, loadPeople, waitingKeys, type People, type WaitingKey } from './commands';
import { InviteForm } from './InviteForm';
import { MemberRow } from './MemberRow';
import { InvitationRow } from './InvitationRow';
import { isManager } from './roles';
import { ShareDialog } from './ShareDialog';
import { SyncAdjustmentsCard } from './SyncAdjustmentsCard';
import './sync.css';

// Who can open a shared company's books: its people and their roles, the
// invitations still open, key hand-overs waiting for a fingerprint check,
// the notes sync left, and the form to invite someone.
export function PeopleSection() {
  const status = useSyncStatus();
  if (status === null) return <p className="muted">Looking…</p>;
  if (!status.shared) return <NotSharedPeople />;
  return (
    <>
      <PeopleCard />
      <SyncAdjustmentsCard />
    </>
  );
}

function NotSharedPeople() {
  const { company } = useCompany();
  const [sharing, setSharing] = useState(false);
  return (
    <section className="sync-card people-card">
      <h3 className="sync-card-title">People</h3>
      <p>
        Each person gets their own access, with their own Wendrosil account and their own copy of the books on their own computer. To add
        people, share this company first; until then its books stay on this {COMPUTER_WORD}.
      </p>
      <button type="button" className="primary" onClick={() => setSharing(true)}>
        Share this company…
      </button>
      {/* The list shows once the share's pass has said the company is shared. */}
      {sharing && <ShareDialog name={company.name} onClose={() => setSharing(false)} onShared={() => setSharing(false)} />}
    </section>
  );
}

const ANOTHER_ACCOUNT = "isn't shared with your Wendrosil account";

interface Loaded {
  people: People;
  waiting: WaitingKey[];
  fingerprint: string | null;
}

async function loadEverything(): Promise<Loaded> {
  const people = await loadPeople();
  const manager = isManager(people.you.role);
  const me = people.members.find((member) => member.user_id === people.you.user_id);
  const someoneWaits = people.members.some((member) => !member.ready);
  const [waiting, fingerprint] = await Promise.all([
    manager && someoneWaits ? waitingKeys() : Promise.resolve([]),
    me && !me.ready ? accountKeyFingerprint() : Promise.resolve(null),
  ]);
  return { people, waiting, fingerprint };
}

function PeopleCard() {
  const [loaded, setLoaded] = useState<Loaded | null>(null);
  const [loadError, setLoadError] = useState<string | null>(null);
  const [busy, setBusy] = useState(false);
  const [actionError, setActionError] = useState<string | null>(null);

  const reload = useCallback(async () => {
    try {
      setLoaded(await loadEverything());
      setLoadError(null);
    } catch (e) {
      setLoadError(errorText(e));
    }
  }, []);

  useEffect(() => {
    void reload();
  }, [reload]);

  // One action at a time; the list is read again after each that worked.
  const run = async (action: () => Promise<unknown>): Promise<boolean> => {
    setBusy(true);
    setActionError(null);
    try {
      await action();
      await reload();
      return true;
    } catch (e) {
      setActionError(errorText(e));
      return false;
    } finally {
      setBusy(false);
    }
  };

  if (loadError && !loaded) return <PeopleLoadFailed text={loadError} />;
  if (!loaded) {
    return (
      <section className="sync-card people-card">
        <h3 className="sync-card-title">Who has access</h3>
        <p className="muted">Looking…</p>
      </section>
    );
  }
  const { people, waiting, fingerprint } = loaded;
  const manager = isManager(people.you.role);
  return (
    <>
      <section className="sync-card people-card">
        <h3 className="sync-card-title">Who has access</h3>
        <ul className="people-list">
          {people.members.map((member) => (
            <MemberRow
              key={member.user_id}
              member={member}
              you={member.user_id === people.you.user_id}
              manager={manager}
              waiting={waiting.find((entry) => entry.user_id === member.user_id) ?? null}
              fingerprint={member.user_id === people.you.user_id ? fingerprint : null}
              busy={busy}
              run={run}
            />
          ))}
          {people.invitations.map((invitation) => (
            <InvitationRow key={invitation.id} invitation={invitation} manager={manager} busy={busy} run={run} />
          ))}
        </ul>
        {actionError && (
          <p className="form-error" role="alert">
            {actionError}
          </p>
        )}
      </section>
      {manager && <InviteForm onInvited={() => void reload()} />}
    </>
  );
}

function PeopleLoadFailed({ text }: { text: string }) {
  return (
    <section className="sync-card people-card">
      <h3 className="sync-card-title">Who has access</h3>
      {text.includes(ANOTHER_ACCOUNT) ? (
        <p>
          This copy of the company was shared through a different Wendrosil account or server, so its people can't be shown here. To share these
          books from your own account, save a copy (Settings → Company file → Company file &amp; backups) and share the copy.
        </p>
      ) : (
        <p className="form-error" role="alert">
          {text}
        </p>
      )}
    </section>
  );
}
