// Whether someone is signed in to the Wendrosil account on this computer;
// null until the account has answered, and false when it can't be read.
import { useEffect, useState } from 'react';
import { isSignedIn } from './commands';

export function useSignedIn(): boolean | null {
  const [signedIn, setSignedIn] = useState<boolean | null>(null);
  useEffect(() => {
    let live = true;
    void isSignedIn().then((answer) => live && setSignedIn(answer));
    return () => {
      live = false;
    };
  }, []);
  return signedIn;
}
