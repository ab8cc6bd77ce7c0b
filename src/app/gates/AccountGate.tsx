import { useEffect, useState, type ReactNode } from 'react';
import { accountStatusOrSignedOut } from '../../account';
import { invoke, listen } from '../../shell';
import { isWithoutAccount } from '../storage';
import { reloadPage } from '../../companyData';
import { lazyPart } from '../root/lazyArea';

// Drawn only for someone signed out: its script (the sign-in form with it)
// loads when it is.
const SignedOutScreen = lazyPart(() => import('./SignedOutScreen').then((module) => module.SignedOutScreen));

export type { AccountStatus } from '../../account';
export function isFirstLaunch(): Promise<boolean> {
  return invoke<boolean>('is_first_launch').then(
    (answer) => answer === true,
    () => false,
  );
}

type Decision = 'undecided' | 'app' | 'gate';

// The application shows when someone is signed in, on the first launch
// (the welcome dialog then offers both ways), or when the user chose to
// work without an account.
export function AccountGate({ children }: { children: ReactNode }) {
  const [decision, setDecision] = useState<Decision>('undecided');

  useEffect(() => {
    let live = true;
    Promise.all([accountStatusOrSignedOut(), isFirstLaunch()]).then(([status, first]) => {
      if (live) setDecision(status.signed_in || first || isWithoutAccount() ? 'app' : 'gate');
    });
    return () => {
      live = false;
    };
  }, []);

  useEffect(() => {
    const stop = listen('company-switched', () => reloadPage());
    return () => void stop.then((unlisten) => unlisten());
  }, []);

  if (decision === 'undecided') return null;
  if (decision === 'gate') return <SignedOutScreen onPass={() => setDecision('app')} />;
  return <>{children}</>;
}
