// Payroll's pages for the App root: the composition root adds these to the
// page table. Kept apart from index.ts, which other areas import for the
// payroll data alone.
import type { PageRenderer } from '../app/root/pageRegistry';
import type { PageId } from '../app/root/pages';
import type { FrameApi } from '../app/root/useFrame';
import { EmployeePage } from './EmployeePage';
import { EmployeesPage } from './EmployeesPage';
import { PaychecksPage } from './PaychecksPage';
import { PayrollFormLoader } from './PayrollForm';
import { PayrollDetailsPage, PayrollSummaryPage, PayrollTaxLiabilityPage, PayrollWagesPage } from './PayrollReports';
import { PayrollTaxesPage } from './PayrollTaxesPage';

export { EmployeesPage, EmployeePage, PaychecksPage, PayrollFormLoader, PayrollTaxesPage };
export { PayrollDetailsPage, PayrollSummaryPage, PayrollTaxLiabilityPage, PayrollWagesPage };
export { EmployeeForm } from './EmployeeForm';
export { PayScheduleDialog } from './PayScheduleDialog';
export { PayrollImportDialog } from './PayrollImportDialog';
export { TaxPaymentDialog } from './PayrollTaxesPage';

// Opens a pay run in the payroll form (a new one for null), coming back to
// the page it was opened from.
function openPayRun(frame: FrameApi, id: number | null): void {
  frame.update((s) => ({ ...s, flash: null, payRunForm: { id, key: Date.now(), returnTo: s.page }, page: 'payroll-form' }));
}

const openEmployee = (frame: FrameApi) => (id: number) => frame.openContact('employee', id);

export const PAYROLL_PAGES: Partial<Record<PageId, PageRenderer>> = {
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
