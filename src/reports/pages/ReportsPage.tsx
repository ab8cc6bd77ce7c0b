// The Reports page: every report by group, the ones that apply to this
// company, and above them the user's own saved reports.
import { useState, type ReactNode } from 'react';
import { selectRow } from '../../db';
import { hasPayroll } from '../../ledger';
import { errorText } from '../../shell';
import { ConfirmDialog, MoreMenu, PinButton, Toast, useQuery } from '../../ui';
import { customTitle, deleteCustomReport, describeCustomReport, duplicateCustomReport, loadCustomReports, SaveIcon, type CustomReport } from '../frame/customReports';
import { deleteManagementReport, duplicateManagementReport, loadManagementReports, periodLabel, type ManagementReport } from '../management/store';
import '../reports.css';

export interface CatalogueEntry {
  id: string;
  title: string;
  description: string;
}

export interface CatalogueGroup {
  name: string;
  reports: CatalogueEntry[];
}

const entry = (id: string, title: string, description: string): CatalogueEntry => ({ id, title, description });

export const REPORT_CATALOGUE: readonly CatalogueGroup[] = [
  {
    name: 'Business overview',
    reports: [
      entry('snapshot', 'Monthly snapshot', 'How the month went, from its sales and as booked, and where you stand.'),
      entry('profit-loss', 'Profit & Loss', 'Income, expenses, and profit for a period.'),
      entry('balance-sheet', 'Balance Sheet', 'What you own, what you owe, and equity on a date.'),
      entry('cash-flow', 'Statement of Cash Flows', 'Where the change in your bank balances came from.'),
      entry('trial-balance', 'Trial Balance', "Every account's debit or credit balance; for your accountant."),
      entry('general-ledger', 'General Ledger', "Every account's transactions, with running balances."),
    ],
  },
  {
    name: 'Sales and customers',
    reports: [
      entry('sales', 'Sales by product or customer', 'What sold, to whom, and when.'),
      entry('product-costs', 'Product cost history', "Each product's estimated cost over time, and what sold at it."),
      entry('ar-aging', 'A/R Aging', 'Unpaid invoices by how overdue they are.'),
      entry('sales-tax', 'Sales tax', 'Tax collected by rate, and what you owe.'),
      entry('time-report', 'Time', "Hours by person, customer, project, or service, and what's not billed yet."),
    ],
  },
  {
    name: 'Inventory',
    reports: [
      entry('stock-on-hand', 'Stock on hand', 'How many of each item are on hand, their average cost, and their value.'),
      entry('item-activity', 'Item activity', "One item's moves, with what was on hand and its average cost after each."),
    ],
  },
  {
    name: 'Budgets',
    reports: [
      entry('budget-vs-actual', 'Budget vs. Actual', 'Income and expenses beside your budget, and how far over or under.'),
      entry('budgets', 'Budgets', "Plan each month's income and expenses for the year."),
    ],
  },
  {
    name: 'Expenses and vendors',
    reports: [
      entry('ap-aging', 'A/P Aging', 'Unpaid bills by how overdue they are.'),
      entry('form-1099', '1099 vendors', 'What each 1099 vendor was paid in a year.'),
    ],
  },
  {
    name: 'Payroll',
    reports: [
      entry('payroll-summary', 'Payroll summary', "Each employee's pay, taxes, deductions, and net pay for a period."),
      entry('payroll-details', 'Payroll details', 'Each paycheck, line by line, as on the pay stub.'),
      entry('payroll-tax-liability', 'Payroll tax liability', 'Payroll taxes and deductions owed, added, and paid.'),
      entry('payroll-wages', 'Wages for W-2s and 941s', "Each employee's wages and taxes withheld for a year or quarter."),
    ],
  },
  {
    name: 'Records',
    reports: [
      entry('transactions', 'Transactions', "Any accounts' transactions, grouped by payee, account, or month."),
      entry('journal', 'Journal', 'Every transaction as debits and credits.'),
      entry('audit', 'Audit log', 'Every change to your books, with before and after.'),
    ],
  },
];

export interface CatalogueFacts {
  payroll: boolean;
  inventory: boolean;
  budgets: boolean;
  time: boolean;
}

// The groups and reports that apply to a company with these facts.
export function visibleCatalogue(facts: CatalogueFacts): CatalogueGroup[] {
  return REPORT_CATALOGUE.filter((group) => (group.name !== 'Payroll' || facts.payroll) && (group.name !== 'Inventory' || facts.inventory)).map((group) => ({
    ...group,
    reports: group.reports.filter((r) => (r.id !== 'budget-vs-actual' || facts.budgets) && (r.id !== 'time-report' || facts.time)),
  }));
}

async function loadFacts(): Promise<CatalogueFacts> {
  const [payroll, row] = await Promise.all([
    hasPayroll(),
    selectRow<{ inventory: number; budgets: number; time: number }>(
      `SELECT EXISTS (SELECT 1 FROM settings WHERE key = 'inventory' AND value = '1') AS inventory,
              EXISTS (SELECT 1 FROM budgets) AS budgets, EXISTS (SELECT 1 FROM time_entries) AS time`,
    ),
  ]);
  return { payroll, inventory: Boolean(row?.inventory), budgets: Boolean(row?.budgets), time: Boolean(row?.time) };
}

export interface ReportsPageProps {
  onOpen: (page: string) => void;
  onOpenCustom: (id: string) => void;
  // A management report by id; null starts a new one.
  onOpenManagement: (id: string | null) => void;
  // The month-by-month split of the year before the books started; the
  // importers sit above this page.
  splitYearSoFar?: (onClose: (result: string | null) => void) => ReactNode;
}

export function ReportsPage({ onOpen, onOpenCustom, onOpenManagement, splitYearSoFar }: ReportsPageProps) {
  const facts = useQuery(loadFacts, []);
  const [splitting, setSplitting] = useState(false);
  const [splitResult, setSplitResult] = useState<string | null>(null);
  const groups = visibleCatalogue(facts.data ?? { payroll: false, inventory: false, budgets: false, time: false });
  return (
    <div className="reports-page">
      <div className="page-header">
        <h1 className="page-title">Reports</h1>
        <PinButton />
        <span className="spacer" />
        {splitYearSoFar && (
          <button type="button" className="link-button" onClick={() => setSplitting(true)}>
            Split the year before your start date into months…
          </button>
        )}
      </div>
      {splitResult && <Toast message={splitResult} onDismiss={() => setSplitResult(null)} />}
      {splitting &&
        splitYearSoFar?.((result) => {
          setSplitting(false);
          setSplitResult(result);
        })}
      <YourReports onOpenCustom={onOpenCustom} onOpenManagement={onOpenManagement} />
      {groups.map((group) => (
        <section key={group.name} className="report-group" aria-label={group.name}>
          <h2>{group.name}</h2>
          <div className="report-cards">
            {group.reports.map((report) => (
              <button key={report.id} type="button" className="report-card" onClick={() => onOpen(report.id)}>
                <span className="report-card-title">{report.title}</span>
                <span className="report-card-text">{report.description}</span>
              </button>
            ))}
          </div>
        </section>
      ))}
    </div>
  );
}

type Deleting = { kind: 'custom'; report: CustomReport } | { kind: 'management'; report: ManagementReport };

const DELETE_TEXTS = {
  custom: { title: 'Delete this custom report?', body: (name: string) => `“${name}” comes off the Reports page. Your books aren't changed.` },
  management: {
    title: 'Delete this management report?',
    body: (name: string) => `“${name}” and its cover and notes pages come off the Reports page. The reports in it, and your books, aren't changed.`,
  },
} as const;

// The user's management reports and saved custom reports, each with its
// actions, and the ways to make more.
function YourReports({ onOpenCustom, onOpenManagement }: Pick<ReportsPageProps, 'onOpenCustom' | 'onOpenManagement'>) {
  const [reload, setReload] = useState(0);
  const [deleting, setDeleting] = useState<Deleting | null>(null);
  const [failure, setFailure] = useState<string | null>(null);
  const state = useQuery(async () => {
    const [management, custom] = await Promise.all([loadManagementReports(), loadCustomReports()]);
    return { management, custom };
  }, [reload]);
  if (state.status !== 'ok') return null;
  const act = async (action: () => Promise<unknown>) => {
    try {
      await action();
    } catch (e) {
      setFailure(errorText(e));
    }
    setReload((n) => n + 1);
  };
  const card = (key: string, title: string, text: string, open: () => void, duplicate: () => Promise<unknown>, remove: () => void) => (
    <div key={key} className="report-card custom-report-card">
      <button type="button" className="link-button report-card-title" onClick={open}>
        {title}
      </button>
      <span className="report-card-text">{text}</span>
      <MoreMenu
        label={`Actions for ${title}`}
        items={[
          { label: 'Duplicate', onSelect: () => void act(duplicate) },
          { label: 'Delete', onSelect: remove, danger: true },
        ]}
      />
    </div>
  );
  const deletingName = deleting ? (deleting.kind === 'custom' ? customTitle(deleting.report) : deleting.report.name) : '';
  return (
    <section className="report-group" aria-label="Your reports">
      <h2>Your reports</h2>
      {failure && <Toast message={failure} error onDismiss={() => setFailure(null)} />}
      <div className="report-cards">
        {state.data.management.map((report) =>
          card(
            report.id,
            report.name,
            `Management report · ${report.reports.length} report${report.reports.length === 1 ? '' : 's'} · ${periodLabel(report)}`,
            () => onOpenManagement(report.id),
            () => duplicateManagementReport(report.id),
            () => setDeleting({ kind: 'management', report }),
          ),
        )}
        {state.data.custom.map((report) =>
          card(
            report.id,
            customTitle(report),
            `Custom report · ${describeCustomReport(report)}`,
            () => onOpenCustom(report.id),
            () => duplicateCustomReport(report.id),
            () => setDeleting({ kind: 'custom', report }),
          ),
        )}
        <button type="button" className="report-card" onClick={() => onOpenManagement(null)}>
          <span className="report-card-title">+ Management report</span>
          <span className="report-card-text">Combine several reports into one, with a cover page and notes.</span>
        </button>
        {state.data.custom.length === 0 && (
          <div className="report-card report-card-hint">
            <span className="report-card-title">+ Custom report</span>
            <span className="report-card-text">
              Customize select reports, then <SaveIcon /> Save them to see them here.
            </span>
          </div>
        )}
      </div>
      <ConfirmDialog
        open={deleting !== null}
        title={deleting ? DELETE_TEXTS[deleting.kind].title : ''}
        body={deleting ? DELETE_TEXTS[deleting.kind].body(deletingName) : ''}
        confirmLabel="Delete"
        danger
        onConfirm={() => {
          const target = deleting;
          setDeleting(null);
          if (target) void act(() => (target.kind === 'custom' ? deleteCustomReport(target.report.id) : deleteManagementReport(target.report.id)));
        }}
        onCancel={() => setDeleting(null)}
      />
    </section>
  );
}
