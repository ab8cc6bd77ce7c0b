// A "Coming soon" panel for a paid add-on: a signed-in user can ask to hear
// when it's ready (and take that back); anyone can hide it on this computer.
import { useEffect, useState } from 'react';
import { accountStatusOrSignedOut, SignInDialog } from '../account';
import { errorText } from '../shell';
import { FormError } from '../ui';
import { comingSoonEntry, hideComingSoon, interestedFeatures, isComingSoonHidden, registerInterest, withdrawInterest, type ComingSoonFeature } from './comingSoon';
import './help.css';

type Stage = 'offer' | 'ask-sign-in' | 'signing-in' | 'registered';

interface Standing {
  signedIn: boolean;
  email: string | null;
  // Null until known; a banner shows only once the feature is known not to be on the list.
  listed: boolean | null;
}

async function readStanding(feature: ComingSoonFeature): Promise<Standing> {
  const status = await accountStatusOrSignedOut();
  if (!status.signed_in) return { signedIn: false, email: null, listed: false };
  const features = await interestedFeatures();
  return { signedIn: true, email: status.email ?? null, listed: features.includes(feature) };
}

export function ComingSoonBanner({ feature }: { feature: ComingSoonFeature }) {
  const entry = comingSoonEntry(feature);
  const [hidden, setHidden] = useState(() => isComingSoonHidden(feature));
  const [standing, setStanding] = useState<Standing | null>(null);
  const [stage, setStage] = useState<Stage>('offer');
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (hidden) return;
    let live = true;
    readStanding(feature).then(
      (read) => live && setStanding(read),
      // An unreadable list is not "known not to be on it": show nothing.
      () => live && setStanding(null),
    );
    return () => {
      live = false;
    };
  }, [feature, hidden]);

  if (hidden || !standing || (standing.listed && stage !== 'registered')) return null;

  const run = async (step: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await step();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  const register = (email: string | null) =>
    run(async () => {
      await registerInterest(feature);
      setStanding({ signedIn: true, email, listed: true });
      setStage('registered');
    });
  const undo = () =>
    run(async () => {
      await withdrawInterest(feature);
      setStanding((s) => (s ? { ...s, listed: false } : s));
      setStage('offer');
    });
  const signedIn = async (ok: boolean) => {
    setStage(ok ? 'offer' : 'ask-sign-in');
    if (!ok) return;
    const status = await accountStatusOrSignedOut();
    if (status.signed_in) await register(status.email ?? null);
  };

  return (
    <section className="coming-soon" aria-label="Coming soon">
      <span className="coming-soon-icon" aria-hidden="true">
        ✦
      </span>
      <div className="coming-soon-body">
        <p className="coming-soon-tag">Coming soon</p>
        <h3>{entry.title}</h3>
        <p>{entry.description}</p>
        {stage === 'registered' ? (
          <p>
            {"You're on the list. We'll email "}
            {standing.email ?? 'you'}
            {' when it\'s ready. You can leave the list anytime in Settings.'}{' '}
            <button type="button" className="link" disabled={busy} onClick={() => void undo()}>
              Undo
            </button>
          </p>
        ) : stage === 'ask-sign-in' ? (
          <p>
            Sign in to your Wendrosil account so we know where to tell you.{' '}
            <button type="button" className="secondary" onClick={() => setStage('signing-in')}>
              Sign in
            </button>{' '}
            <button type="button" className="link" onClick={() => setStage('offer')}>
              Cancel
            </button>
          </p>
        ) : (
          <div className="coming-soon-actions">
            <button
              type="button"
              className="secondary"
              disabled={busy}
              onClick={() => (standing.signedIn ? void register(standing.email) : setStage('ask-sign-in'))}
            >
              Tell me when it's ready
            </button>
            <button
              type="button"
              className="link"
              onClick={() => {
                hideComingSoon(feature);
                setHidden(true);
              }}
            >
              Hide
            </button>
          </div>
        )}
        <FormError text={error} />
      </div>
      {stage === 'signing-in' && <SignInDialog onClose={(ok) => void signedIn(ok)} />}
    </section>
  );
}
