// Payroll taxes as the bank review reads them: which accounts hold them, what
// is owed, and whether a bank payment looks like one and which periods it pays.
import type { PayrollTaxFacts } from '../banking';
import { paymentCoverText, suggestsPayrollTax } from './liabilities';
import { loadPayrollLiabilities } from './liabilityData';

export async function payrollTaxFacts(): Promise<PayrollTaxFacts> {
  const { accountIds, mainId, owed } = await loadPayrollLiabilities();
  return {
    accountIds,
    mainId,
    owedTotal: owed.total,
    looksLikeTaxPayment: (description, amount) => suggestsPayrollTax(description, amount, owed.total),
    periodsPaid: (amount, date) => paymentCoverText(amount, date, owed),
  };
}
