// Everything the invoice, credit memo and estimate form reads before it
// shows: products, tax rates and the default rate, the company's name,
// address and settings, the next number, and what was paid on an edited
// invoice.
import { loadCompany, loadSettings } from '../companyData';
import { loadProducts, type ProductRow } from '../inventory';
import {
  defaultTaxRateIdOf,
  estimateNaming,
  estimateNumbers,
  loadTaxRates,
  nextEstimateNumber,
  nextInvoiceNumberInBooks,
  paymentsOn,
  type EstimateNaming,
  type PaymentOn,
  type SalesMode,
  type TaxRate,
} from '../sales';

export interface SalesFormData {
  products: ProductRow[];
  rates: TaxRate[];
  defaultRateId: number | null;
  companyName: string;
  companyAddress: string | null;
  companyRef: string;
  registeredStates: string[];
  naming: EstimateNaming;
  nextNumber: string;
  payments: PaymentOn[];
}

export async function loadSalesFormData(mode: SalesMode, editingId: number | null): Promise<SalesFormData> {
  const [products, rates, settings, company, payments] = await Promise.all([
    loadProducts(),
    loadTaxRates(),
    loadSettings(),
    loadCompany(),
    editingId !== null && mode === 'invoice' ? paymentsOn(editingId) : Promise.resolve([]),
  ]);
  const naming = estimateNaming(settings);
  const nextNumber =
    mode === 'estimate' ? nextEstimateNumber(await estimateNumbers(), naming.prefix) : await nextInvoiceNumberInBooks();
  return {
    products,
    rates,
    defaultRateId: defaultTaxRateIdOf(settings),
    companyName: company.name,
    companyAddress: company.address,
    companyRef: settings.auto_tax_company_ref ?? '',
    registeredStates: (settings.auto_tax_states ?? '').split(',').filter(Boolean),
    naming,
    nextNumber,
    payments,
  };
}
