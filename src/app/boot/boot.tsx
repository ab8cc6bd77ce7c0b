import { StrictMode, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { watchViewOnlyRole } from '../../db';
import { HelpDialogHost } from '../../help';
import { CompanyProvider, PrefsProvider, ReadOnlyProvider } from '../context';
import { AccountGate } from '../gates/AccountGate';
import { CompanyGate } from '../gates/CompanyGate';
import { AppRoot } from '../root/AppRoot';
import { installEnterGuard, installMoneyFieldEvaluation, installPrintShortcut } from './documentHandlers';
import { applyTheme, readStoredTheme } from './theme';

// The providers around the App root, outermost first: the company gate can
// replace everything, the account gate everything but the company and the
// preferences it needs to read.
export function AppProviders({ children }: { children: ReactNode }) {
  return (
    <CompanyGate>
      <CompanyProvider>
        <PrefsProvider>
          <AccountGate>
            <ReadOnlyProvider>{children}</ReadOnlyProvider>
          </AccountGate>
        </PrefsProvider>
      </CompanyProvider>
    </CompanyGate>
  );
}

// Runs once as the script loads.
export function boot(root: HTMLElement): void {
  applyTheme(readStoredTheme());
  installMoneyFieldEvaluation();
  installEnterGuard();
  installPrintShortcut();
  watchViewOnlyRole();
  createRoot(root).render(
    <StrictMode>
      {/* Outside the gates, so a help button on a gate's screen opens its guide too. */}
      <HelpDialogHost>
        <AppProviders>
          <AppRoot />
        </AppProviders>
      </HelpDialogHost>
    </StrictMode>,
  );
}
