import { useEffect, useState } from 'react';
import { useStartupTurn } from '../../ui';
import { isFirstLaunch } from '../gates/AccountGate';
import { lazyPart } from './lazyArea';

// The dialog's steps come in a script of their own: only a first start
// draws them.
const WelcomeSteps = lazyPart(() => import('./WelcomeSteps').then((module) => module.WelcomeSteps));

// The first start: the user's name, the terms, an account or not, then the
// first company. It never shows again once the welcome step is finished.
export function WelcomeDialog() {
  // Undefined until the back end says whether this is the first start.
  const [show, setShow] = useState<boolean | undefined>(undefined);
  const myTurn = useStartupTurn('welcome', show);

  useEffect(() => {
    let live = true;
    void isFirstLaunch().then((first) => live && setShow(first));
    return () => {
      live = false;
    };
  }, []);

  if (!show || !myTurn) return null;
  return <WelcomeSteps onDone={() => setShow(false)} />;
}

