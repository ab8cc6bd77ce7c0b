// Lets every help button on the screens below open its guide in the dialog.
import { useState, type ReactNode } from 'react';
import { HelpDialogContext } from '../ui';
import { HelpDialog } from './HelpDialog';
import type { HelpTarget } from './types';

export function HelpDialogHost({ children }: { children: ReactNode }) {
  // Each opening starts a fresh history.
  const [open, setOpen] = useState<{ target: HelpTarget; key: number } | null>(null);
  return (
    <HelpDialogContext.Provider value={(target) => setOpen((was) => ({ target, key: (was?.key ?? 0) + 1 }))}>
      {children}
      {open && <HelpDialog key={open.key} target={open.target} onClose={() => setOpen(null)} />}
    </HelpDialogContext.Provider>
  );
}
