import { useId, useState } from 'react';
import { errorText } from '../shell';
import { FormError } from '../ui';
import { invitePerson } from './commands';
import { ROLE_CHOICES } from './roles';

export interface InviteFormProps {
  onInvited: () => void;
}

type Delivery = 'mine' | 'email';

// Invites someone by e-mail. Giving them the code oneself is the default:
// an e-mailed code passes through the server, so the company's key then
// isn't sent with the invitation and they wait for a fingerprint-checked
// hand-over after joining.
export function InviteForm({ onInvited }: InviteFormProps) {
  const [name, setName] = useState('');
  const [email, setEmail] = useState('');
  const [role, setRole] = useState('bookkeeper');
  const [delivery, setDelivery] = useState<Delivery>('mine');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [sent, setSent] = useState<{ email: string; code: string | null } | null>(null);
  const ids = { name: useId(), email: useId(), role: useId() };

  const send = async () => {
    setBusy(true);
    setError(null);
    setSent(null);
    const to = email.trim();
    try {
      const answer = await invitePerson(to, name, role, delivery === 'email');
      setSent({ email: to, code: delivery === 'mine' ? answer.code : null });
      setName('');
      setEmail('');
      onInvited();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  const description = ROLE_CHOICES.find((choice) => choice.role === role)?.description;
  return (
    <section className="sync-card invite-card">
      <h3 className="sync-card-title">Invite someone</h3>
      <form
        className="invite-form"
        onSubmit={(event) => {
          event.preventDefault();
          if (email.trim() !== '' && !busy) void send();
        }}
      >
        <div className="invite-fields">
          <div className="field">
            <label htmlFor={ids.name} className="field-label">
              Name
            </label>
            <input id={ids.name} placeholder="Jordan Rivera" value={name} onChange={(e) => setName(e.target.value)} />
          </div>
          <div className="field">
            <label htmlFor={ids.email} className="field-label">
              Email
            </label>
            <input id={ids.email} type="email" required value={email} onChange={(e) => setEmail(e.target.value)} />
          </div>
          <div className="field">
            <label htmlFor={ids.role} className="field-label">
              Role
            </label>
            <select id={ids.role} value={role} onChange={(e) => setRole(e.target.value)}>
              {ROLE_CHOICES.map((choice) => (
                <option key={choice.role} value={choice.role}>
                  {choice.label}
                </option>
              ))}
            </select>
          </div>
        </div>
        {description && <p className="muted role-description">{description}</p>}
        <fieldset className="code-delivery">
          <legend className="field-label">How they get the invitation code</legend>
          <label className="check">
            <input type="radio" name="code-delivery" checked={delivery === 'mine'} onChange={() => setDelivery('mine')} />
            <span>
              I'll give them the code myself <span className="badge badge-good">More secure</span>
              <span className="muted delivery-note"> The email only says how to join; the code is shown here once.</span>
            </span>
          </label>
          <label className="check">
            <input type="radio" name="code-delivery" checked={delivery === 'email'} onChange={() => setDelivery('email')} />
            <span>
              Email them the code
              <span className="muted delivery-note">
                {' '}
                The code passes through the server but isn't kept; they get access once you check their key here.
              </span>
            </span>
          </label>
        </fieldset>
        <FormError text={error} />
        {sent && (
          <p className="invitation-sent" role="status">
            {sent.code ? (
              <>
                Invitation sent to {sent.email}. Give them this code (it isn't shown again): <code className="invitation-code-shown">{sent.code}</code>
              </>
            ) : (
              `Invitation sent to ${sent.email}.`
            )}
          </p>
        )}
        <div className="invite-buttons">
          <button type="submit" className="primary" disabled={busy || email.trim() === ''}>
            Send invitation
          </button>
        </div>
      </form>
    </section>
  );
}
