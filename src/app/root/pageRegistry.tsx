// The page shown for each page id. An area of the application that is
// built adds its pages here, turning the frame's state and operations into
// the page's own properties; a page that isn't here yet shows one line.
import type { ReactNode } from 'react';
import { goToLabel } from '../nav/goToCommands';
import { backLabel } from './frameLogic';
import { pageLabel } from '../nav/navSections';
import type { FrameApi } from './useFrame';
import type { PageContext, PageRenderer, PageTable } from './pageTypes';
import { BANKING_PAGES } from './bankingPages';
import { PAYROLL_PAGES } from './payrollPages';
import { PURCHASES_PAGES } from './purchasesPages';
import { navigateTo as navigate, openReconcile, showPrintedInvoice, type NavState } from './navState';
import { isPageId, type PageId } from './pages';
import { CompanyFilePage } from '../../company';
import { AuditLogPage } from '../../audit';
import { AccountCreatorProvider, ChartOfAccountsPage } from '../../accounts';
import { RecurringFirstContext, SaveAndNewContext, TransactionFormPage } from '../../forms';
import { HomePage } from '../../home';
import { JournalPage } from '../../journal';
import { loadTagChoices } from '../../ledger';
import { INVENTORY_PAGES } from './inventoryPages';
import { SALES_PAGES } from './salesPages';
import { CustomersVendorsPage, PartyPage, PayeesPage } from '../../payees';
import { RecurringPage } from '../../recurring';
import { AccountRegisterPage } from '../../register';
import { BudgetEditorPage, BudgetsPage, BudgetVsActualPage } from '../../budgets';
import {
  AgingPage,
  BalanceSheetPage,
  CashFlowPage,
  CustomReportPage,
  GeneralLedgerPage,
  ManagementReportPage,
  SnapshotPage,
  ProfitLossPage,
  ReportsPage,
  SalesPage,
  TransactionsPage,
  TrialBalancePage,
  type ReportPageProps,
  type SnapshotDrill,
} from '../../reports';
import { SettingsPage } from '../../settings';
import { storeCustomPeriod, TagChoicesSourceContext } from '../../ui';

export const PAGE_RENDERERS: PageTable = {
  'company-file': () => <CompanyFilePage />,
  audit: ({ frame }) => <AuditLogPage onOpenTransaction={frame.openTransaction} />,
  ...LEDGER_PAGES(),
  ...REPORT_PAGES(),
  ...INVENTORY_PAGES,
  ...SALES_PAGES,
  ...PURCHASES_PAGES,
  ...BANKING_PAGES,
  ...PAYROLL_PAGES,
};

// A figure drilled into: the report opens on the figure's dates (as the
// remembered custom period), with the accounts behind it highlighted and a
// way back to where it was drilled from.
function drillInto(state: NavState, drill: SnapshotDrill, origin: 'home' | 'snapshot'): NavState {
  storeCustomPeriod(drill.from ?? drill.to, drill.to);
  const next = navigate(state, drill.view);
  const reports = drill.view === 'sales' ? { ...next.reports, salesProductId: drill.productId ?? null } : next.reports;
  return { ...next, reports, drill: { origin, highlight: drill.view === 'sales' ? null : drill.highlight } };
}

// The report pages: each opens an account's register over its range (and
// comes back to itself) and a transaction.
function REPORT_PAGES(): Partial<Record<PageId, PageRenderer>> {
  const props = (page: PageId, { state, frame }: PageContext): ReportPageProps => ({
    onOpenAccount: (accountId, range) =>
      frame.openRegister(accountId, { from: range.from ?? undefined, to: range.to ?? undefined, basis: range.basis }, page),
    onOpenTransaction: frame.openTransaction,
    highlight: state.drill.highlight,
    onClearHighlight: () => frame.update((s) => ({ ...s, drill: { ...s.drill, highlight: null } })),
    onSavedReport: (record, isNew) => isNew && openCustom(frame, record.id),
  });
  const openCustom = (frame: FrameApi, id: string) =>
    frame.update((s) => navigate({ ...s, reports: { ...s.reports, customReportId: id } }, 'custom-report'));
  const openManagement = (frame: FrameApi, id: string | null) =>
    frame.update((s) => navigate({ ...s, reports: { ...s.reports, managementReport: { id, key: Date.now() } } }, 'management-report'));
  const openBudget = (frame: FrameApi, id: number | null) =>
    frame.update((s) => navigate({ ...s, budgets: { ...s.budgets, formId: { id, key: Date.now() } } }, 'budget-form'));
  const vsActual = (frame: FrameApi, id: number | null, from: 'budgets' | 'form') =>
    frame.update((s) => navigate({ ...s, budgets: { ...s.budgets, vsActual: { id, key: Date.now(), from } } }, 'budget-vs-actual'));
  return {
    budgets: ({ frame }) => <BudgetsPage onOpen={(id) => openBudget(frame, id)} onVsActual={(id) => vsActual(frame, id, 'budgets')} />,
    'budget-form': ({ state, frame }) => (
      <BudgetEditorPage
        key={state.budgets.formId?.key ?? 0}
        id={state.budgets.formId?.id ?? null}
        onClose={(message) => frame.update((s) => ({ ...navigate(s, 'budgets'), flash: message ?? null }))}
        onVsActual={(id) => vsActual(frame, id, 'form')}
      />
    ),
    'budget-vs-actual': (context) => (
      <BudgetVsActualPage
        key={context.state.budgets.vsActual?.key ?? 0}
        budgetId={context.state.budgets.vsActual?.id ?? null}
        onOpenAccount={props('budget-vs-actual', context).onOpenAccount}
        onEditBudget={(id) => openBudget(context.frame, id)}
        onNewBudget={() => openBudget(context.frame, null)}
      />
    ),
    reports: ({ frame }) => (
      <ReportsPage
        onOpen={(page) => isPageId(page) && frame.navigateTo(page)}
        onOpenCustom={(id) => openCustom(frame, id)}
        onOpenManagement={(id) => openManagement(frame, id)}
      />
    ),
    'management-report': (context) => (
      <ManagementReportPage
        key={context.state.reports.managementReport?.key ?? 0}
        id={context.state.reports.managementReport?.id ?? null}
        onSaved={(id) => openManagement(context.frame, id)}
        onClose={() => context.frame.navigateTo('reports')}
        reportProps={props('management-report', context)}
      />
    ),
    'custom-report': (context) => (
      <CustomReportPage
        key={context.state.reports.customReportId ?? ''}
        id={context.state.reports.customReportId}
        onOpen={(id) => openCustom(context.frame, id)}
        render={(report, onSavedReport) => {
          const shared = { ...props('custom-report', context), saved: report, onSavedReport };
          if (report.base === 'pl') return <ProfitLossPage key={report.id} {...shared} />;
          if (report.base === 'bs') return <BalanceSheetPage key={report.id} {...shared} />;
          if (report.base === 'tx') return <TransactionsPage key={report.id} {...shared} />;
          return <SalesPage key={report.id} {...shared} />;
        }}
      />
    ),
    'profit-loss': (context) => (
      <ProfitLossPage
        {...props('profit-loss', context)}
        focus={context.state.reports.plFocus}
        onEndFocus={() => context.frame.update((s) => ({ ...s, reports: { ...s.reports, plFocus: null } }))}
      />
    ),
    'balance-sheet': (context) => <BalanceSheetPage {...props('balance-sheet', context)} />,
    snapshot: ({ state, frame }) => (
      <SnapshotPage
        month={state.reports.snapshotMonth}
        onMonth={(month) => frame.update((s) => ({ ...s, reports: { ...s.reports, snapshotMonth: month } }))}
        onDrill={(drill) => frame.update((s) => drillInto(s, drill, 'snapshot'))}
        onOpenProducts={() => frame.navigateTo('products')}
        onImportHistory={() => frame.navigateTo('move-in')}
      />
    ),
    'cash-flow': (context) => <CashFlowPage {...props('cash-flow', context)} />,
    'trial-balance': (context) => <TrialBalancePage {...props('trial-balance', context)} />,
    'general-ledger': (context) => <GeneralLedgerPage {...props('general-ledger', context)} />,
    sales: (context) => (
      <SalesPage key={context.state.reports.salesProductId ?? ''} productId={context.state.reports.salesProductId} {...props('sales', context)} />
    ),
    transactions: (context) => <TransactionsPage {...props('transactions', context)} />,
    'ar-aging': (context) => <AgingPage key="customer" side="customer" {...props('ar-aging', context)} />,
    'ap-aging': (context) => <AgingPage key="vendor" side="vendor" {...props('ap-aging', context)} />,
  };
}

// The ledger's pages: the chart of accounts and registers, the journal,
// recurring transactions, the transaction form page and the payee pages;
// and, until their own areas provide them, Home's recurring reminders and
// the Settings sections for the books check and tracking.
function LEDGER_PAGES(): Partial<Record<PageId, PageRenderer>> {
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
