// Lets every help button on the screens below open its guide in the dialog.
// The dialog and its guides come in a script of their own, loaded the first
// time help is asked for.
import { lazy, Suspense, useState, type ReactNode } from 'react';
import { HelpDialogContext } from '../ui';
import type { HelpTarget } from './types';

const HelpDialog = lazy(() => import('./HelpDialog').then((module) => ({ default: module.HelpDialog })));

export function HelpDialogHost({ children }: { children: ReactNode }) {
  // Each opening starts a fresh history.
  const [open, setOpen] = useState<{ target: HelpTarget; key: number } | null>(null);
  return (
    <HelpDialogContext.Provider value={(target) => setOpen((was) => ({ target, key: (was?.key ?? 0) + 1 }))}>
      {children}
      {open && (
        <Suspense fallback={null}>
          <HelpDialog key={open.key} target={open.target} onClose={() => setOpen(null)} />
        </Suspense>
      )}
    </HelpDialogContext.Provider>
  );
}
