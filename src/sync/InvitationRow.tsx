import { formatDate } from '../format';
import { cancelInvitation, type Invitation } from './commands';
import { roleLabel } from './roles';

export interface InvitationRowProps {
  invitation: Invitation;
  manager: boolean;
  busy: boolean;
  run: (action: () => Promise<unknown>) => Promise<boolean>;
}

// An invitation not taken yet, under the people who have joined.
export function InvitationRow({ invitation, manager, busy, run }: InvitationRowProps) {
  return (
    <li className="person-row invitation-row">
      <div className="person-main">
        <div className="person-who">
          <strong>{invitation.name || invitation.email}</strong>
          <span className="muted">
            {invitation.name ? ` ${invitation.email}` : ''} · Invited · code good until {formatDate(invitation.expires_at.slice(0, 10))}
          </span>
        </div>
        <div className="person-role">
          <span className="role-label">{roleLabel(invitation.role)}</span>
          {manager && (
            <button type="button" className="link-button" disabled={busy} onClick={() => void run(() => cancelInvitation(invitation.id))}>
              Cancel
            </button>
          )}
        </div>
      </div>
    </li>
  );
}
