// The ledger's pages: the chart of accounts and registers, the journal,
// recurring transactions, the transaction form page and the payee pages.
import { ChartOfAccountsPage } from '../../accounts';
import { RecurringFirstContext, SaveAndNewContext, TransactionFormPage } from '../../forms';
import { AccountListImport } from '../../imports';
import { JournalPage } from '../../journal';
import { CustomersVendorsPage, PartyPage, PayeesPage } from '../../payees';
import { RecurringPage } from '../../recurring';
import { AccountRegisterPage } from '../../register';
import { backLabel } from './frameLogic';
import { navigateTo as navigate, openReconcile, showPrintedInvoice } from './navState';
import type { PageRenderer, PageTable } from './pageTypes';
import type { FrameApi } from './useFrame';

function ledgerPages(): PageTable {
  const openStatement = (frame: FrameApi) => (id: number) => frame.update((s) => ({ ...navigate(s, 'statement'), contactId: id }));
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
          onStatement={role === 'customer' ? openStatement(frame) : undefined}
        />
      );
    };
  const party = (role: 'customer' | 'vendor'): PageRenderer =>
    function Party({ state, frame }) {
      return state.contactId === null ? null : (
        <PartyPage
          key={`${role}:${state.contactId}`}
          role={role}
          id={state.contactId}
          onBack={() => frame.navigateTo(role === 'customer' ? 'customers' : 'vendors')}
          onNewDocument={(id) => frame.openForm(role === 'customer' ? 'invoice' : 'bill', { customerId: id })}
          onPay={(id) => frame.openForm(role === 'customer' ? 'payment' : 'bill_payment', { customerId: id })}
          onStatement={role === 'customer' ? openStatement(frame) : undefined}
          onOpenTransaction={frame.openTransaction}
        />
      );
    };
  return {
    customer: party('customer'),
    vendor: party('vendor'),
    payees: () => <PayeesPage />,
    customers: parties('customer'),
    vendors: parties('vendor'),
    accounts: ({ frame }) => (
      <ChartOfAccountsPage
        onOpenRegister={(id) => frame.openRegister(id, {}, 'accounts')}
        importAccountList={(onClose) => <AccountListImport onClose={onClose} />}
      />
    ),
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
          onReconcile={(id) => frame.update((s) => openReconcile(s, id))}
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
              onNewForm={(kind, payeeId, options) => frame.openForm(kind, { customerId: payeeId, ...options })}
              onCopy={(id) => frame.openForm('invoice', { copyFromId: id })}
              onPrintInvoice={(id, email) => frame.update((s) => showPrintedInvoice(s, id, email))}
            />
          </RecurringFirstContext.Provider>
        </SaveAndNewContext.Provider>
      ),
  };
}

export const LEDGER_PAGES: PageTable = ledgerPages();
