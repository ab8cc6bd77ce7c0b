// The page shown for each page id. An area of the application that is
// built adds its pages here, turning the frame's state and operations into
// the page's own properties; a page that isn't here yet shows one line.
import type { ReactNode } from 'react';
import { goToLabel } from '../nav/goToCommands';
import { backLabel } from './frameLogic';
import { pageLabel } from '../nav/navSections';
import type { FrameApi } from './useFrame';
import type { NavState } from './navState';
import type { PageId } from './pages';
import { CompanyFilePage } from '../../company';
import { AuditLogPage } from '../../audit';
import { AccountCreatorProvider, ChartOfAccountsPage } from '../../accounts';
import { RecurringFirstContext, SaveAndNewContext, TransactionFormPage } from '../../forms';
import { HomePage } from '../../home';
import { JournalPage } from '../../journal';
import { loadTagChoices } from '../../ledger';
import { INVENTORY_PAGES } from './inventoryPages';
import { CustomersVendorsPage, PayeesPage } from '../../payees';
import { RecurringPage } from '../../recurring';
import { AccountRegisterPage } from '../../register';
import { SettingsPage } from '../../settings';
import { TagChoicesSourceContext } from '../../ui';

export interface PageContext {
  state: NavState;
  frame: FrameApi;
}

export type PageRenderer = (context: PageContext) => ReactNode;

export const PAGE_RENDERERS: Partial<Record<PageId, PageRenderer>> = {
  'company-file': () => <CompanyFilePage />,
  audit: ({ frame }) => <AuditLogPage onOpenTransaction={frame.openTransaction} />,
  ...LEDGER_PAGES(),
  ...INVENTORY_PAGES,
};

// The ledger's pages: the chart of accounts and registers, the journal,
// recurring transactions, the transaction form page and the payee pages;
// and, until their own areas provide them, Home's recurring reminders and
// the Settings sections for the books check and tracking.
function LEDGER_PAGES(): Partial<Record<PageId, PageRenderer>> {
  const parties = (role: 'customer' | 'vendor'): PageRenderer =>
    function Parties({ state, frame }) {
      return (
        <CustomersVendorsPage
          key={role}
          role={role}
          startNew={state.startHint === `new-${role}`}
          onOpen={(id) => frame.openContact(role, id)}
          onNewDocument={(id) => frame.openForm(role === 'customer' ? 'invoice' : 'bill', { customerId: id })}
          onPay={(id) => frame.openForm(role === 'customer' ? 'payment' : 'bill_payment', { customerId: id })}
        />
      );
    };
  return {
    home: ({ frame }) => <HomePage onOpenTransaction={frame.openTransaction} onOpenRecurring={() => frame.navigateTo('recurring')} />,
    settings: ({ state, frame }) => (
      <SettingsPage
        section={state.settingsSection}
        onSection={(section) => frame.update((s) => ({ ...s, settingsSection: section }))}
        onOpenTransaction={frame.openTransaction}
      />
    ),
    payees: () => <PayeesPage />,
    customers: parties('customer'),
    vendors: parties('vendor'),
    accounts: ({ frame }) => <ChartOfAccountsPage onOpenRegister={(id) => frame.openRegister(id, {}, 'accounts')} />,
    register: ({ state, frame }) =>
      state.register.accountId === null ? null : (
        <AccountRegisterPage
          key={state.register.accountId}
          accountId={state.register.accountId}
          period={state.register.range}
          backLabel={backLabel(state.register.backPage) ?? 'Chart of Accounts'}
          onBack={() => frame.navigateTo(state.register.backPage)}
          onOpenTransaction={frame.openTransaction}
          onOpenAccount={(id) => frame.openRegister(id, {}, state.register.backPage)}
        />
      ),
    journal: ({ state, frame }) => (
      <JournalPage key={state.journal.counter} focusId={state.journal.focusId} onOpenTransaction={frame.openTransaction} />
    ),
    recurring: ({ frame }) => (
      <RecurringPage onOpenTransaction={frame.openTransaction} onAdd={(kind) => frame.openForm(kind, { recurring: true })} />
    ),
    form: ({ state, frame }) =>
      state.form && (
        <SaveAndNewContext.Provider value={{ on: state.saveAndNew, set: (on) => frame.update((s) => ({ ...s, saveAndNew: on })) }}>
          <RecurringFirstContext.Provider value={Boolean(state.form.recurring)}>
            <TransactionFormPage
              target={state.form}
              onClose={(message) => frame.closeForm(message ?? null)}
              onSaveAndNew={(message) => frame.saveAndNew(message)}
              onOpenTransaction={frame.openTransaction}
              onNewForm={(kind, payeeId) => frame.openForm(kind, { customerId: payeeId })}
              onCopy={(id) => frame.openForm('invoice', { copyFromId: id })}
            />
          </RecurringFirstContext.Provider>
        </SaveAndNewContext.Provider>
      ),
  };
}

// Until an area provides its page, the frame names the page above one
// line, so the user still knows where they are.
export function NotAvailableYet({ page }: { page: PageId }) {
  const label = page === 'company-file' ? 'Company file & backups' : (goToLabel(page) ?? pageLabel(page) ?? page.replace(/-/g, ' '));
  return (
    <div className="page-placeholder">
      <h1 className="page-title">{label.charAt(0).toUpperCase() + label.slice(1)}</h1>
      <p className="placeholder-line">This page isn't available yet.</p>
    </div>
  );
}

// Every page can add an account from an account picker and tag form lines.
export function renderPage(page: PageId, context: PageContext): ReactNode {
  const render = PAGE_RENDERERS[page];
  return (
    <TagChoicesSourceContext.Provider value={loadTagChoices}>
      <AccountCreatorProvider>{render ? render(context) : <NotAvailableYet page={page} />}</AccountCreatorProvider>
    </TagChoicesSourceContext.Provider>
  );
}
