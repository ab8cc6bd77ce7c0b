import { useState } from 'react';
import { AccountKeyLine } from '../account';
import { COMPUTER_WORD } from '../ui';
import { changeRole, giveKey, removePerson, type Member, type WaitingKey } from './commands';
import { ROLE_CHOICES, roleLabel } from './roles';

export interface MemberRowProps {
  member: Member;
  you: boolean;
  manager: boolean; // the user is the owner or an admin
  waiting: WaitingKey | null; // their key hand-over, when they wait for one
  fingerprint: string | null; // the user's own key, when they wait for access
  busy: boolean;
  run: (action: () => Promise<unknown>) => Promise<boolean>;
}

// One person of the company: who they are, whether they can open the books
// yet, their role, and removing them (or leaving).
export function MemberRow({ member, you, manager, waiting, fingerprint, busy, run }: MemberRowProps) {
  const owner = member.role === 'owner';
  const mayChangeRole = manager && !owner && !you;
  const mayRemove = !owner && (you || manager);
  return (
    <li className="person-row">
      <div className="person-main">
        <div className="person-who">
          <strong>{member.name || member.email}</strong>
          {you && ' (you)'}
          <span className="muted">
            {' '}
            {member.email}
            {!member.ready && !waiting && !you && ' · Waiting for the owner or an admin to give them access'}
            {!member.ready && you && ' · Waiting for the owner or an admin to give you access'}
          </span>
        </div>
        <div className="person-role">
          {mayChangeRole ? (
            <RolePicker member={member} busy={busy} run={run} />
          ) : (
            <span className="role-label">{roleLabel(member.role)}</span>
          )}
          {mayRemove && <RemoveLink member={member} you={you} busy={busy} run={run} />}
        </div>
      </div>
      {you && !member.ready && fingerprint && <AccountKeyLine fingerprint={fingerprint} />}
      {waiting && manager && <KeyHandOver member={member} waiting={waiting} busy={busy} run={run} />}
    </li>
  );
}

function RolePicker({ member, busy, run }: Pick<MemberRowProps, 'member' | 'busy' | 'run'>) {
  const label = `${member.name || member.email}'s role`;
  return (
    <>
      <select
        aria-label={label}
        value={member.role}
        disabled={busy}
        onChange={(event) => void run(() => changeRole(member.user_id, event.target.value))}
      >
        {ROLE_CHOICES.map((choice) => (
          <option key={choice.role} value={choice.role}>
            {choice.label}
          </option>
        ))}
        {!ROLE_CHOICES.some((choice) => choice.role === member.role) && <option value={member.role}>{roleLabel(member.role)}</option>}
      </select>
    </>
  );
}

function RemoveLink({ member, you, busy, run }: Pick<MemberRowProps, 'member' | 'you' | 'busy' | 'run'>) {
  const [asking, setAsking] = useState(false);
  const verb = you ? 'Leave' : 'Remove';
  const whose = you ? 'Your' : 'Their';
  const title = `${whose} ${COMPUTER_WORD}s stop syncing this company; the copy already on them stays.`;
  if (!asking) {
    return (
      <button type="button" className="link-button" title={title} disabled={busy} onClick={() => setAsking(true)}>
        {verb}…
      </button>
    );
  }
  return (
    <span className="confirm-inline">
      <button
        type="button"
        className="danger"
        disabled={busy}
        onClick={() => void run(() => removePerson(member.user_id)).then(() => setAsking(false))}
      >
        {verb}
      </button>
      <button type="button" className="secondary" disabled={busy} onClick={() => setAsking(false)}>
        Keep
      </button>
    </span>
  );
}

// An owner or admin checks the member's key with them before the company's
// key is sealed to it: the server alone can't slip in a key of its own.
function KeyHandOver({ member, waiting, busy, run }: Pick<MemberRowProps, 'member' | 'busy' | 'run'> & { waiting: WaitingKey }) {
  const [checking, setChecking] = useState(false);
  const name = member.name || member.email;
  return (
    <div className="key-hand-over">
      <p className="muted">
        {waiting.changed ? 'Their key changed: ' : 'Waiting for access: '}
        <button type="button" className="link-button" onClick={() => setChecking((was) => !was)}>
          Check their key and give access…
        </button>
      </p>
      {checking && (
        <div className="key-check">
          {waiting.changed && (
            <p>
              <strong>Their key changed since you last gave them access. That happens after a password reset, but check with them first.</strong>
            </p>
          )}
          <p>
            Ask {name} what Wendrosil shows as their key (Settings → You → Wendrosil account, on their {COMPUTER_WORD}). It must be{' '}
            <code className="fingerprint">{waiting.fingerprint}</code>.
          </p>
          <div className="key-check-buttons">
            <button
              type="button"
              className="primary"
              disabled={busy}
              onClick={() => void run(() => giveKey(member.user_id, waiting.fingerprint)).then((done) => done && setChecking(false))}
            >
              It matches: give access
            </button>
            <button type="button" className="secondary" disabled={busy} onClick={() => setChecking(false)}>
              Not now
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
