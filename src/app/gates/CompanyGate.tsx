import { useEffect, useState, type ReactNode } from 'react';
import { invoke } from '../../shell';
import { lazyPart } from '../root/lazyArea';

// Drawn only for a company left locked: its script loads when it is.
const LockedCompanyScreen = lazyPart(() => import('./LockedCompanyScreen').then((module) => module.LockedCompanyScreen));
import type { Locked } from '../../companyData';

type GateState = { kind: 'checking' } | { kind: 'open' } | { kind: 'locked'; locked: Locked };

// The company left locked at launch needs its key before anything else can
// show. Any answer but a locked record (a failure included) opens the gate.
export function CompanyGate({ children }: { children: ReactNode }) {
  const [state, setState] = useState<GateState>({ kind: 'checking' });

  useEffect(() => {
    let live = true;
    invoke<Locked | null>('locked_company').then(
      (locked) => live && setState(locked ? { kind: 'locked', locked } : { kind: 'open' }),
      () => live && setState({ kind: 'open' }),
    );
    return () => {
      live = false;
    };
  }, []);

  if (state.kind === 'checking') return null;
  if (state.kind === 'locked') return <LockedCompanyScreen locked={state.locked} />;
  return <>{children}</>;
}
