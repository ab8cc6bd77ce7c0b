// Settings → You: a switch per paid add-on, to be told by e-mail when it's ready.
import { useEffect, useState } from 'react';
import { errorText } from '../shell';
import { FormError, Switch } from '../ui';
import { COMING_SOON, interestedFeatures, registerInterest, withdrawInterest, type ComingSoonFeature } from './comingSoon';
import './help.css';

export function ComingSoonSettings({ signedIn }: { signedIn: boolean }) {
  const [listed, setListed] = useState<string[] | null>(null);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    if (!signedIn) return;
    let live = true;
    interestedFeatures().then(
      (features) => live && setListed(features),
      (e) => live && setError(errorText(e)),
    );
    return () => {
      live = false;
    };
  }, [signedIn]);

  if (!signedIn) return null;

  // The switch moves at once; a failure puts the list back as it was.
  const change = async (feature: ComingSoonFeature, on: boolean) => {
    const before = listed ?? [];
    setListed(on ? [...before, feature] : before.filter((f) => f !== feature));
    setBusy(true);
    setError(null);
    try {
      await (on ? registerInterest(feature) : withdrawInterest(feature));
      setListed(await interestedFeatures());
    } catch (e) {
      setListed(before);
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <section className="coming-soon-settings" aria-label="Coming soon">
      <h3>Coming soon</h3>
      <p className="muted">Paid add-ons on the way. Turn one on and we'll email you when it's ready.</p>
      {COMING_SOON.map((entry) => {
        const label = `${entry.name}: email me when it's ready`;
        return (
          <div key={entry.id} className="coming-soon-row">
            <span>{label}</span>
            {listed === null ? (
              <span className="muted">…</span>
            ) : (
              <Switch label={label} checked={listed.includes(entry.id)} disabled={busy} onChange={(on) => void change(entry.id, on)} />
            )}
          </div>
        );
      })}
      <FormError text={error} />
    </section>
  );
}
