import { useState } from 'react';
import { setWithoutAccount } from '../storage';
import { sharingDialogs } from '../../sync';
import { frameParts } from '../root/frameParts';
import { accountStatusOrSignedOut, type AccountStatus } from '../../account';
import { GateCard } from './GateCard';

// Shown at start when nobody is signed in and the user hasn't chosen to
// work without an account.
export function SignedOutScreen({ onPass }: { onPass: () => void }) {
  const [joining, setJoining] = useState(false);
  const { SignInForm } = frameParts;
  const { JoinCompanyDialog } = sharingDialogs;

  const signedIn = (status: AccountStatus) => {
    if (!status.signed_in) return;
    setWithoutAccount(false);
    onPass();
  };

  const joinClosed = async () => {
    setJoining(false);
    signedIn(await accountStatusOrSignedOut());
  };

  return (
    <GateCard className="signed-out">
      <h1>Wendrosil</h1>
      <p>Sign in to open your books, or create an account.</p>
      {SignInForm ? (
        <SignInForm onSignedIn={signedIn} />
      ) : (
        <p className="muted">Signing in isn't available yet.</p>
      )}
      <button type="button" className="choice" onClick={() => setJoining(true)} disabled={!JoinCompanyDialog}>
        <strong>Join with an invitation code</strong>
        <span className="muted">Someone shared their company with you: enter the code from their email.</span>
      </button>
      <button
        type="button"
        className="link"
        onClick={() => {
          setWithoutAccount(true);
          onPass();
        }}
      >
        Use without an account
      </button>
      {joining && JoinCompanyDialog && <JoinCompanyDialog joining onClose={() => void joinClosed()} />}
    </GateCard>
  );
}
