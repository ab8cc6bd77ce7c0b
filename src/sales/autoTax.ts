// Automatic sales tax by address: the rules that decide which address a
// document is taxed at, and the question put to the account server for the
// rate of each line. Pure; the lookup itself is useAutomaticTax.
import { formatMoney } from '../format';
import { lineAmount, type FormLine } from './lines';
import { formatRatePpm } from './rates';

export const DELIVERY_METHODS = [
  { value: 'ship', label: 'We ship it', printed: 'Via shipping' },
  { value: 'deliver', label: 'We deliver it', printed: 'Delivered by us' },
  { value: 'carrier', label: "Customer's carrier picks up", printed: 'Your carrier picks up' },
  { value: 'pickup', label: 'Customer picks up', printed: 'Customer pickup' },
] as const;

export const NO_TAX_REASONS = [
  { value: 'exempt', label: 'Exempt customer' },
  { value: 'resale', label: 'For resale' },
  { value: 'out_of_state', label: 'Out of state' },
  { value: 'not_taxable', label: 'Not taxable' },
  { value: 'not_collected', label: 'Not registered there' },
] as const;

// The tax codes of products, in the order the product form offers them.
export const TAX_CATEGORIES: ReadonlyArray<{ code: number; label: string }> = [
  { code: 0, label: 'General goods' },
  { code: 1, label: 'Services' },
  { code: 20010, label: 'Clothing' },
  { code: 40030, label: 'Groceries (food to prepare)' },
  { code: 41000, label: 'Prepared food' },
  { code: 30050, label: 'Software, downloaded' },
  { code: 30070, label: 'Software, online (SaaS)' },
  { code: 31100, label: 'Digital books' },
  { code: 10001, label: 'Shipping' },
  { code: 11000, label: 'Handling' },
  { code: 2, label: 'Not taxable' },
];

export const STATE_CODES: ReadonlyArray<string> = (
  'AL AK AZ AR CA CO CT DE DC FL GA HI ID IL IN IA KS KY LA ME MD MA MI MN MS MO MT NE NV NH NJ NM NY NC ND ' +
  'OH OK OR PA PR RI SC SD TN TX UT VT VA WA WV WI WY'
).split(' ');
const KNOWN_STATES = new Set(STATE_CODES);

// The known state codes in a typed text, in order, each once ("tx, va; TX" gives TX, VA).
export function parseStateCodes(text: string): string[] {
  const codes: string[] = [];
  for (const word of text.toUpperCase().split(/[^A-Z]+/))
    if (KNOWN_STATES.has(word) && !codes.includes(word)) codes.push(word);
  return codes;
}

export interface UsAddress {
  line1: string;
  line2?: string;
  city: string;
  state: string;
  zip: string;
}

const COUNTRY_NAMES = new Set(['usa', 'us', 'united states', 'united states of america']);
const CITY_STATE_ZIP = /^(?:(.*\S)\s+)?([A-Za-z]{2})\.?\s+(\d{5})(?:-\d{4})?$/;
const STREET_START = /^(?:\d|p\.?\s*o\.?\s*box)/i;

// "Street, then City, ST ZIP", on lines or separated by commas; null when it
// can't be read that way.
export function parseUsAddress(text: string): UsAddress | null {
  const parts = text
    .split(/[\n,]/)
    .map((part) => part.trim())
    .filter((part) => part !== '' && !COUNTRY_NAMES.has(part.toLowerCase()));
  if (parts.length < 2) return null;
  const match = CITY_STATE_ZIP.exec(parts[parts.length - 1]);
  const state = match?.[2].toUpperCase() ?? '';
  if (!match || !KNOWN_STATES.has(state)) return null;
  let streets = parts.slice(0, -1);
  let city = match[1]?.trim() ?? '';
  if (city === '') {
    city = streets[streets.length - 1];
    streets = streets.slice(0, -1);
  }
  if (!city || streets.length === 0) return null;
  const first = streets.findIndex((part) => STREET_START.test(part));
  if (first > 0) streets = streets.slice(first);
  const address: UsAddress = { line1: streets[0], city, state, zip: match[3] };
  if (streets.length > 1) address.line2 = streets.slice(1).join(', ');
  return address;
}

export interface TaxAddressChoice {
  useCompany: boolean; // taxed at the company's own address
  candidate: string; // otherwise the address text to tax at
  assumedPickup: boolean; // no delivery chosen, and the goods would cross a state line
}

export function chooseTaxAddress(
  delivery: string | null | undefined,
  shipTo: string | null | undefined,
  customerAddress: string | null | undefined,
  companyAddress: string | null | undefined,
): TaxAddressChoice {
  if (delivery === 'pickup' || delivery === 'carrier') return { useCompany: true, candidate: '', assumedPickup: false };
  const candidate = (shipTo ?? '').trim() || (customerAddress ?? '').trim();
  if (!delivery) {
    if (candidate === '') return { useCompany: true, candidate, assumedPickup: false };
    const destination = parseUsAddress(candidate);
    const company = parseUsAddress(companyAddress ?? '');
    if (destination && company && destination.state !== company.state)
      return { useCompany: true, candidate, assumedPickup: true };
  }
  return { useCompany: false, candidate, assumedPickup: false };
}

export interface TaxLineQuestion {
  index: number;
  amount_cents: number;
  tic: number;
}

export interface TaxRequestBody {
  company: { ref: string; name: string };
  date: string;
  origin: UsAddress;
  destination: UsAddress;
  lines: TaxLineQuestion[];
}

// What to ask the server, or why nothing is asked: a problem to show (empty:
// nothing to tax, no message), or a state where the company doesn't collect.
export interface TaxQuestion {
  problem?: string;
  notCollectedIn?: string;
  assumedPickup: boolean;
  body?: TaxRequestBody;
  key?: string; // the body's JSON text: equal keys ask the same question
}

export interface TaxQuestionInput {
  companyName: string;
  companyAddress: string | null;
  companyRef: string; // the setting auto_tax_company_ref; empty when never turned on
  registeredStates: ReadonlyArray<string>;
  date: string;
  delivery: string | null | undefined;
  shipTo: string | null | undefined;
  customerChosen: boolean;
  customerAddress: string | null | undefined;
  lines: ReadonlyArray<FormLine>;
  taxCodeOf: (productId: number) => number | null | undefined;
}

export function taxQuestion(input: TaxQuestionInput): TaxQuestion {
  const origin = parseUsAddress(input.companyAddress ?? '');
  const choice = chooseTaxAddress(input.delivery, input.shipTo, input.customerAddress, input.companyAddress);
  const assumedPickup = choice.assumedPickup;
  if (!origin) return { problem: 'Needs your company address', assumedPickup };
  const destination = choice.useCompany ? origin : parseUsAddress(choice.candidate);
  if (!destination) return { problem: input.customerChosen ? 'Needs an address' : 'Choose a customer', assumedPickup };
  if (!input.registeredStates.includes(destination.state)) return { notCollectedIn: destination.state, assumedPickup };
  const lines: TaxLineQuestion[] = [];
  input.lines.forEach((line, index) => {
    if (line.note) return;
    const amount = lineAmount(line);
    if (amount === null || amount <= 0) return;
    const tic = line.productId != null ? (input.taxCodeOf(line.productId) ?? 0) : 0;
    lines.push({ index, amount_cents: amount, tic });
  });
  if (lines.length === 0) return { problem: '', assumedPickup };
  const body: TaxRequestBody = {
    company: { ref: input.companyRef, name: input.companyName },
    date: input.date,
    origin,
    destination,
    lines,
  };
  return { assumedPickup, body, key: JSON.stringify(body) };
}

export interface TaxAnswer {
  state: string;
  lines: ReadonlyArray<{ index: number; rate_ppm: number }>;
}

// One rate per form line from the server's answer; indexes outside the form
// are ignored and lines it didn't name stay unset.
export function ratesByLine(lineCount: number, answer: TaxAnswer): (number | undefined)[] {
  const rates = new Array<number | undefined>(lineCount).fill(undefined);
  for (const line of answer.lines)
    if (Number.isInteger(line.index) && line.index >= 0 && line.index < lineCount) rates[line.index] = line.rate_ppm;
  return rates;
}

// The one positive rate all lines share, or null.
export function singleRate(rates: ReadonlyArray<number | null | undefined>): number | null {
  const positive = new Set(rates.filter((rate): rate is number => typeof rate === 'number' && rate > 0));
  return positive.size === 1 ? [...positive][0] : null;
}

// The text beside an automatic rate once its rates are known.
export function automaticRateText(
  rates: ReadonlyArray<number | null | undefined>,
  taxableAmount: number,
  state: string,
): string {
  const shared = singleRate(rates);
  const rate = shared === null ? 'Rates vary' : `${formatRatePpm(shared)} of ${formatMoney(taxableAmount)}`;
  return `${rate} · ${state}`;
}
