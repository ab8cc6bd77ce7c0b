// The report and budget pages: each report opens an account's register over
// its range (and comes back to itself) and a transaction; a figure drilled
// into opens the report behind it.
import { PlHistoryImport } from '../../imports';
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
} from '../../reports';
import { drillInto } from './drill';
import { navigateTo as navigate, type NavState } from './navState';
import { isPageId, type PageId } from './pages';
import type { PageContext, PageTable } from './pageTypes';
import type { FrameApi } from './useFrame';

// The report pages: each opens an account's register over its range (and
// comes back to itself) and a transaction.
function reportPages(): PageTable {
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
        splitYearSoFar={(onClose) => <PlHistoryImport onClose={onClose} />}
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

export const REPORT_PAGES: PageTable = reportPages();
