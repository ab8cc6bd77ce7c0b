// Turning automatic sales tax on, saving its set-up and turning it off: the
// company address, the registered states, the automatic rate and whether it
// is the default on new invoices.
import { loadCompany, saveCompany, saveSetting } from '../companyData';
import { parseStateCodes, parseUsAddress } from './autoTax';
import { loadTaxRates, setAutomaticTaxRate, setDefaultTaxRate } from './salesTax';

export const AUTO_ADDRESS_TEXT = "Enter your company's address: the street, then City, ST ZIP on the next line.";
export const AUTO_ACCOUNT_TEXT = 'Choose the liability account collected tax goes into.';
export const AUTO_STATES_TEXT = "Enter the states you're registered to collect sales tax in, like VA.";
export const AUTO_OFF_TEXT = 'Automatic sales tax is off.';

export interface AutomaticTaxSetup {
  address: string;
  states: string;
  accountId: number | null;
  useByDefault: boolean;
}

// The first problem of a set-up, or null.
export function automaticTaxProblem(setup: AutomaticTaxSetup): string | null {
  if (parseUsAddress(setup.address) === null) return AUTO_ADDRESS_TEXT;
  if (setup.accountId === null) return AUTO_ACCOUNT_TEXT;
  if (parseStateCodes(setup.states).length === 0) return AUTO_STATES_TEXT;
  return null;
}

// Saves the set-up and answers the page's sentence; a problem is thrown as
// its sentence and nothing is saved.
export async function turnOnAutomaticTax(
  setup: AutomaticTaxSetup,
  current: { companyRef: string | null; autoRateId: number | null; defaultRateId: number | null },
): Promise<string> {
  const problem = automaticTaxProblem(setup);
  if (problem || setup.accountId === null) throw problem;
  const company = await loadCompany();
  if ((company.address ?? '').trim() !== setup.address.trim()) await saveCompany({ ...company, address: setup.address });
  await setAutomaticTaxRate(setup.accountId);
  const states = parseStateCodes(setup.states);
  await saveSetting('auto_tax_states', states.join(','));
  if (!current.companyRef) await saveSetting('auto_tax_company_ref', crypto.randomUUID());
  const autoRateId = current.autoRateId ?? (await automaticRateId());
  if (setup.useByDefault) await setDefaultTaxRate(autoRateId);
  else if (current.defaultRateId !== null && current.defaultRateId === autoRateId) await setDefaultTaxRate(null);
  return `Automatic sales tax is on for ${states.join(', ')}.`;
}

export async function turnOffAutomaticTax(autoRateId: number | null, defaultRateId: number | null): Promise<string> {
  await setAutomaticTaxRate(null);
  if (autoRateId !== null && defaultRateId === autoRateId) await setDefaultTaxRate(null);
  return AUTO_OFF_TEXT;
}

async function automaticRateId(): Promise<number | null> {
  return (await loadTaxRates()).find((r) => r.is_auto === 1)?.id ?? null;
}
