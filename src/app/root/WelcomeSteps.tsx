// The welcome dialog's steps: the user's name, the terms, an account or not,
// then the first company.
import { useEffect, useState } from 'react';
import { invoke } from '../../shell';
import { Dialog } from '../../ui';
import { usePrefs } from '../../companyData';
import type { AccountStatus } from '../gates/AccountGate';
import { setWithoutAccount } from '../storage';
import { frameParts } from './frameParts';
import { FirstPageMark } from './lazyArea';

type Step = 'welcome' | 'company';

export function WelcomeSteps({ onDone }: { onDone: () => void }) {
  const [step, setStep] = useState<Step>('welcome');
  const NewCompanyStep = frameParts.NewCompanyStep ?? LookAroundStep;
  return (
    <Dialog open onClose={() => undefined} className="dialog welcome-dialog" saved>
      <FirstPageMark />
      {step === 'welcome' ? <WelcomeStep onFinished={() => setStep('company')} /> : <NewCompanyStep onDone={onDone} />}
    </Dialog>
  );
}

function WelcomeStep({ onFinished }: { onFinished: () => void }) {
  const { prefs, update } = usePrefs();
  const [name, setName] = useState(prefs.yourName);
  const [agreed, setAgreed] = useState(false);
  const { SignInForm, TermsCheckbox } = frameParts;

  useEffect(() => setName((typed) => typed || prefs.yourName), [prefs.yourName]);

  const finish = (withoutAccount: boolean) => {
    frameParts.recordTermsAccepted?.();
    setWithoutAccount(withoutAccount);
    const trimmed = name.trim();
    if (withoutAccount || trimmed !== '') update({ yourName: trimmed }).catch(() => undefined);
    invoke('finish_welcome').catch(() => undefined);
    onFinished();
  };

  // A block rather than a form: the account form inside is a form of its own.
  return (
    <div className="welcome-step always-writable">
      <h2 className="dialog-title">Welcome to Wendrosil</h2>
      <p className="muted">Bookkeeping for your business, kept in a file on your own computer.</p>
      <label className="field">
        <span>Your name</span>
        <input value={name} placeholder="e.g. Pat Smith" onChange={(e) => setName(e.target.value)} data-autofocus autoComplete="name" />
      </label>
      {TermsCheckbox ? (
        <TermsCheckbox checked={agreed} onChange={setAgreed} />
      ) : (
        <label className="check">
          <input type="checkbox" checked={agreed} onChange={(e) => setAgreed(e.target.checked)} />
          <span>I agree to the Terms of Service and Privacy Policy</span>
        </label>
      )}
      {SignInForm && (
        <SignInForm
          compact
          startCreating
          name={name}
          agreed={agreed}
          onSignedIn={(status: AccountStatus) => status.signed_in && finish(false)}
        />
      )}
      <div className="dialog-buttons">
        <button type="button" className="secondary" disabled={!agreed} onClick={() => finish(true)}>
          Continue without an account
        </button>
      </div>
    </div>
  );
}

// Until the company screens provide the new-company step: the company the
// application opened at start is ready to use.
function LookAroundStep({ onDone }: { onDone: () => void }) {
  return (
    <form className="welcome-step always-writable" onSubmit={(e) => e.preventDefault()}>
      <h2 className="dialog-title">Start your company</h2>
      <p>Your books are ready to use. You can rename the company in Settings.</p>
      <div className="dialog-buttons">
        <button type="button" className="primary" onClick={onDone} data-autofocus>
          Just look around
        </button>
      </div>
    </form>
  );
}
