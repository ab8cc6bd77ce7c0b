// The Paychecks page's export: one row per paycheck, runs from the oldest,
// a column per listed withheld and employer tax item.
import type { CsvValue } from '../ui';
import { EMPLOYEE_TAXES, EMPLOYER_TAXES } from './model';
import type { LoadedPayRun } from './payRuns';

const money = (cents: number) => (cents / 100).toFixed(2);

export function paychecksCsvRows(runsOldestFirst: LoadedPayRun[]): CsvValue[][] {
  const header = [
    'Employee', 'Pay Date', 'Pay Period Start', 'Pay Period End', 'Check Number', 'Hours', 'Gross Pay', 'Reimbursements',
    ...EMPLOYEE_TAXES.map((t) => `${t.label} Withheld`),
    'Deductions',
    ...EMPLOYER_TAXES.map((t) => `${t.label} Employer`),
    'Net Pay',
  ];
  const rows: CsvValue[][] = [header];
  for (const run of runsOldestFirst) {
    const paychecks = [...run.paychecks].sort((a, b) => a.name.localeCompare(b.name, undefined, { sensitivity: 'base' }));
    for (const paycheck of paychecks) {
      const sum = (type: string, code?: string) =>
        paycheck.lines.filter((l) => l.type === type && (code === undefined || l.code === code)).reduce((t, l) => t + l.amount, 0);
      const hours = paycheck.lines.reduce((t, l) => t + (l.hours ?? 0), 0);
      const net = sum('earning') + sum('reimbursement') - sum('employee_tax') - sum('deduction');
      rows.push([
        paycheck.name,
        run.payDate,
        run.periodStart ?? '',
        run.periodEnd ?? '',
        paycheck.reference,
        hours === 0 ? '' : String(Math.round(hours * 100) / 100),
        money(sum('earning')),
        money(sum('reimbursement')),
        ...EMPLOYEE_TAXES.map((t) => money(sum('employee_tax', t.code))),
        money(sum('deduction')),
        ...EMPLOYER_TAXES.map((t) => money(sum('employer_tax', t.code))),
        money(net),
      ]);
    }
  }
  return rows;
}
