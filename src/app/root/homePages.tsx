// Home, the first page of every start: kept in a chunk of its own, which
// the registry starts loading as soon as the script runs.
import { HomePage, type SetupTarget } from '../../home';
import { navigateTo, navigateWithHint, openSettings, showPrintedInvoice, type NavState } from './navState';
import type { PageTable } from './pageTypes';
import { drillInto } from './drill';

// A checklist step's target: Settings sections, the moving-in page, or
// Banking (Customers, Vendors) with the step as the page's set-up intent.
function setupPlace(state: NavState, target: SetupTarget | 'move-in' | 'new-customer' | 'new-vendor'): NavState {
  if (target === 'company') return openSettings(state, 'company');
  if (target === 'user-settings') return openSettings(state, 'you');
  if (target === 'move-in') return navigateTo(state, 'move-in');
  if (target === 'new-customer') return navigateWithHint(state, 'customers', target);
  if (target === 'new-vendor') return navigateWithHint(state, 'vendors', target);
  return navigateWithHint(state, 'banking', target);
}

export const HOME_PAGES: PageTable = {
  home: ({ frame }) => (
    <HomePage
      onOpenBills={() => frame.navigateTo('bills')}
      onOpenInvoices={() => frame.navigateTo('invoices')}
      onOpenBanking={() => frame.navigateTo('banking')}
      onOpenPayrollTaxes={() => frame.navigateTo('payroll-taxes')}
      onRemind={(id) => frame.update((s) => showPrintedInvoice(s, id, 'reminder'))}
      onSetup={(target) => frame.update((s) => setupPlace(s, target))}
      onAddContact={(role) => frame.update((s) => setupPlace(s, role === 'customer' ? 'new-customer' : 'new-vendor'))}
      onMoveIn={() => frame.update((s) => setupPlace(s, 'move-in'))}
      onOpenTransaction={frame.openTransaction}
      onOpenRecurring={() => frame.navigateTo('recurring')}
      onOpenProducts={() => frame.navigateTo('products')}
      onOpenSnapshot={() => frame.navigateTo('snapshot')}
      onOpenPeople={() => frame.update((s) => openSettings(s, 'people'))}
      onOpenUnbilledTime={() => frame.update((s) => {
        const next = navigateTo(s, 'time-report');
        return { ...next, reports: { ...next.reports, unbilledOnly: true } };
      })}
      onDrill={(drill) => frame.update((s) => drillInto(s, drill, 'home'))}
    />
  ),
};
