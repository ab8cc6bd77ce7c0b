import { StrictMode, type ReactNode } from 'react';
import { createRoot } from 'react-dom/client';
import { loadKeptValues } from '../../companyData';
import { watchViewOnlyRole } from '../../db';
import { HelpDialogHost } from '../../help';
import { CompanyProvider, PrefsProvider, ReadOnlyProvider } from '../context';
import { AccountGate } from '../gates/AccountGate';
import { CompanyGate } from '../gates/CompanyGate';
import { AppRoot } from '../root/AppRoot';
import { fillSharingSlots } from '../root/sharingSlots';
import { installEnterGuard, installMoneyFieldEvaluation, installPrintShortcut } from './documentHandlers';
import { readStoredTheme, showTheme } from './theme';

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

// Runs once as the script loads. The theme the browser kept shows at once;
// the values the back end keeps for this computer (the theme among them, the
// account choice the gate reads, the folded sidebar) are in the browser's
// copy before anything is drawn.
export async function boot(root: HTMLElement): Promise<void> {
  showTheme(readStoredTheme());
  installMoneyFieldEvaluation();
  installEnterGuard();
  installPrintShortcut();
  watchViewOnlyRole();
  fillSharingSlots();
  await loadKeptValues();
  showTheme(readStoredTheme());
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
