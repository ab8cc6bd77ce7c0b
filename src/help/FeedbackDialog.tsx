// Feedback to the makers, sent through the account server.
import { useEffect, useState, type FormEvent } from 'react';
import { accountStatusOrSignedOut } from '../account';
import { errorText, invoke } from '../shell';
import { Dialog, FormError } from '../ui';

export const FEEDBACK_MAX_LENGTH = 5000;

export function sendFeedback(message: string, email: string): Promise<void> {
  const trimmedEmail = email.trim();
  return invoke<void>('send_feedback', { message: message.trim(), email: trimmedEmail === '' ? null : trimmedEmail });
}

export function FeedbackDialog({ onClose }: { onClose: () => void }) {
  const [message, setMessage] = useState('');
  const [email, setEmail] = useState('');
  const [sending, setSending] = useState(false);
  const [sent, setSent] = useState(false);
  const [error, setError] = useState<string | null>(null);

  // The signed-in account's address, unless the user has typed one already.
  useEffect(() => {
    let live = true;
    void accountStatusOrSignedOut().then((status) => {
      if (live && status.signed_in && status.email) setEmail((typed) => (typed === '' ? status.email! : typed));
    });
    return () => {
      live = false;
    };
  }, []);

  const send = async (event: FormEvent) => {
    event.preventDefault();
    if (message.trim() === '' || sending) return;
    setSending(true);
    setError(null);
    try {
      await sendFeedback(message, email);
      setSent(true);
    } catch (e) {
      setError(errorText(e));
    } finally {
      setSending(false);
    }
  };

  return (
    <Dialog open onClose={onClose} className="dialog feedback-dialog" saved={sent}>
      <h2 className="dialog-title">Send feedback</h2>
      {sent ? (
        <>
          <p className="dialog-body">Thank you. We read every message.</p>
          <div className="dialog-buttons">
            <button type="button" className="primary" data-autofocus onClick={onClose}>
              Done
            </button>
          </div>
        </>
      ) : (
        <form onSubmit={(event) => void send(event)}>
          <p className="muted">A problem, an idea, or something you like. Don't include bank or tax numbers.</p>
          <label className="field">
            <span>Message</span>
            <textarea
              rows={6}
              maxLength={FEEDBACK_MAX_LENGTH}
              required
              data-autofocus
              value={message}
              onChange={(e) => setMessage(e.target.value)}
            />
          </label>
          <label className="field">
            <span>Your email (to reply to you)</span>
            <input type="email" placeholder="Optional" value={email} onChange={(e) => setEmail(e.target.value)} />
          </label>
          <FormError text={error} />
          <div className="dialog-buttons">
            <button type="button" className="secondary" data-dismiss onClick={onClose}>
              Cancel
            </button>
            <button type="submit" className="primary" disabled={sending || message.trim() === ''}>
              {sending ? 'Sending…' : 'Send'}
            </button>
          </div>
        </form>
      )}
    </Dialog>
  );
}
