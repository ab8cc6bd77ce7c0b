// Payroll: employees and their pay items, pay schedules, pay runs with
// paychecks and their stubs, what is owed for payroll taxes, importing a
// payroll service's report, and the payroll report figures. Other areas know
// some of these by names of their own; those names point at the same
// functions.
export * from './model';
export * from './schedule';
export * from './sheets';
export * from './payRuns';
export * from './payrollSettings';
export * from './employees';
export * from './liabilities';
export * from './liabilityData';
export * from './importColumns';
export * from './importRows';
export * from './importRun';
export * from './reports';
export * from './wages';
export { payRunOf as payRunOfPaycheck } from './payRuns';
export { hasPayroll, lastPayrollDate, lastPayrollDate as latestPaycheckDate, hasPayroll as payrollInUse } from '../ledger';
export { loadPayrollLiabilities as payrollTaxesOwed, loadPayrollLiabilities as payrollLiabilities } from './liabilityData';
export { suggestsPayrollTax as looksLikePayrollTaxPayment, paymentCoverText as payrollPeriodsPaid, staleTaxes as stalePayrollTaxes } from './liabilities';
export type { TransactionInput, SplitInput } from '../ledger';
export { EmployeePage } from './EmployeePage';
export { EmployeesPage } from './EmployeesPage';
export { PaychecksPage } from './PaychecksPage';
export { PayrollFormLoader } from './PayrollForm';
export { PayrollDetailsPage, PayrollSummaryPage, PayrollTaxLiabilityPage, PayrollWagesPage } from './PayrollReports';
export { PayrollTaxesPage, TaxPaymentDialog } from './PayrollTaxesPage';
export { EmployeeForm } from './EmployeeForm';
export { PayScheduleDialog } from './PayScheduleDialog';
export { PayrollImportDialog } from './PayrollImportDialog';
export { payrollTaxFacts } from './bankingFacts';
