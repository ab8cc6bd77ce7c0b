// Payroll's pages: employees, pay runs and the payroll form, payroll taxes
// and the payroll reports.
import {
  EmployeePage,
  EmployeesPage,
  PaychecksPage,
  PayrollDetailsPage,
  PayrollFormLoader,
  PayrollSummaryPage,
  PayrollTaxesPage,
  PayrollTaxLiabilityPage,
  PayrollWagesPage,
} from '../../payroll';
import type { PageId } from './pages';
import type { PageTable } from './pageTypes';
import type { FrameApi } from './useFrame';

// Opens a pay run in the payroll form (a new one for null), coming back to
// the page it was opened from.
function openPayRun(frame: FrameApi, id: number | null): void {
  frame.update((s) => ({ ...s, flash: null, payRunForm: { id, key: Date.now(), returnTo: s.page }, page: 'payroll-form' }));
}

const openEmployee = (frame: FrameApi) => (id: number) => frame.openContact('employee', id);

export const PAYROLL_PAGES: PageTable = {
  employees: ({ frame }) => <EmployeesPage onOpen={openEmployee(frame)} />,
  employee: ({ state, frame }) =>
    state.contactId !== null && (
      <EmployeePage key={state.contactId} id={state.contactId} onBack={() => frame.navigateTo('employees')} onOpenTransaction={frame.openTransaction} />
    ),
  paychecks: ({ frame }) => (
    <PaychecksPage onOpenRun={(id) => openPayRun(frame, id)} onOpenPage={(page) => frame.navigateTo(page as PageId)} />
  ),
  'payroll-form': ({ state, frame }) =>
    state.payRunForm && (
      <PayrollFormLoader
        key={state.payRunForm.key}
        runId={state.payRunForm.id}
        onClose={(message) => frame.update((s) => ({ ...s, page: s.payRunForm?.returnTo ?? 'paychecks', payRunForm: null, flash: message }))}
      />
    ),
  'payroll-taxes': ({ frame }) => (
    <PayrollTaxesPage onOpenTransaction={frame.openTransaction} onOpenLiabilityReport={() => frame.navigateTo('payroll-tax-liability')} />
  ),
  'payroll-tax-liability': ({ frame }) => <PayrollTaxLiabilityPage onOpenTaxes={() => frame.navigateTo('payroll-taxes')} />,
  'payroll-summary': ({ frame }) => <PayrollSummaryPage onOpenEmployee={openEmployee(frame)} />,
  'payroll-details': ({ frame }) => <PayrollDetailsPage onOpenRun={(id) => openPayRun(frame, id)} />,
  'payroll-wages': ({ frame }) => <PayrollWagesPage onOpenEmployee={openEmployee(frame)} />,
};
