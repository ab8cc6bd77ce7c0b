// Asks once per start to agree to terms that changed since the user last
// agreed, on this computer or (signed in) on the account.
import { useEffect, useState } from 'react';
import { errorText, invoke } from '../shell';
import { Dialog, FormError, useStartupTurn } from '../ui';
import { accountStatus, fetchMe } from './commands';
import { acceptedTermsVersion, acceptTerms, recordTermsAccepted, TERMS_VERSION } from './terms';
import { TermsCheckbox } from './TermsCheckbox';

interface Asked {
  version: string;
  signedIn: boolean;
}

// The terms to ask about now, or null. The first launch has its own terms
// checkbox in the welcome dialog; an account whose acceptance already
// happened on this computer (before signing in) is told so quietly.
export async function termsToAsk(): Promise<Asked | null> {
  const first = await invoke<boolean>('is_first_launch').catch(() => true);
  if (first === true) return null;
  const status = await accountStatus().catch(() => null);
  if (!status) return null;
  if (!status.signed_in) return acceptedTermsVersion() === TERMS_VERSION ? null : { version: TERMS_VERSION, signedIn: false };
  const user = await fetchMe();
  const version = user.terms_version;
  if (!version || version === user.terms_accepted) return null;
  if (acceptedTermsVersion() === version) {
    await acceptTerms(version, 'earlier-in-app').catch(() => undefined);
    return null;
  }
  return { version, signedIn: true };
}

// The first of the questions asked at start: the dialog waits for its turn.
export function TermsUpdateDialog() {
  // Undefined while it isn't known yet whether to ask.
  const [asked, setAsked] = useState<Asked | null | undefined>(undefined);
  const [agreed, setAgreed] = useState(false);
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const myTurn = useStartupTurn('terms', asked === undefined ? undefined : asked !== null);

  useEffect(() => {
    let live = true;
    termsToAsk().then(
      (found) => live && setAsked(found),
      () => live && setAsked(null),
    );
    return () => {
      live = false;
    };
  }, []);

  if (!asked || !myTurn) return null;
  const close = () => setAsked(null);
  const accept = async () => {
    setBusy(true);
    setError(null);
    try {
      if (asked.signedIn) await acceptTerms(asked.version, 'updated-terms');
      else recordTermsAccepted(asked.version);
      close();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };

  return (
    <Dialog open onClose={close} className="dialog terms-dialog" saved>
      <form
        className="always-writable"
        onSubmit={(event) => {
          event.preventDefault();
          void accept();
        }}
      >
        <h2 className="dialog-title">Our terms have changed</h2>
        <div className="dialog-body">
          <p>Please read and agree to the updated terms to keep using Wendrosil.</p>
          <TermsCheckbox checked={agreed} onChange={setAgreed} />
          <FormError text={error} />
        </div>
        <div className="dialog-buttons">
          <button type="button" className="secondary" onClick={close}>
            Not now
          </button>
          <button type="submit" className="primary" disabled={!agreed || busy}>
            {busy ? 'One moment…' : 'Continue'}
          </button>
        </div>
      </form>
    </Dialog>
  );
}
