// What the settings forms write: each form's fields turned into the settings
// keys in the order they are saved, with a value equal to the default saved
// as null (an absent key always means the default).
import { LOGO_SIZE_DEFAULT } from '../companyData';
import { ESTIMATE_NAMES } from '../sales';

export type SettingChange = readonly [key: string, value: string | null];

const trimmedOrNull = (text: string): string | null => (text.trim() === '' ? null : text.trim());

export interface InvoiceFields {
  logo: string | null;
  logoSize: number;
  showName: boolean;
  emailSignature: string;
  invoiceFooter: string;
  statementFooter: string;
}

export function invoiceSettingChanges(fields: InvoiceFields): SettingChange[] {
  return [
    ['invoice_logo', fields.logo],
    ['invoice_show_name', fields.showName ? null : '0'],
    ['invoice_logo_size', fields.logoSize === LOGO_SIZE_DEFAULT ? null : String(fields.logoSize)],
    ['email_signature', trimmedOrNull(fields.emailSignature)],
    ['invoice_footer', trimmedOrNull(fields.invoiceFooter)],
    ['statement_footer', trimmedOrNull(fields.statementFooter)],
  ];
}

// "600 × 135 px" once the logo's proportions are known, else "135 px".
export function logoSizeReadout(height: number, natural: { width: number; height: number } | null): string {
  if (!natural || natural.width <= 0 || natural.height <= 0) return `${height} px`;
  return `${Math.round((height * natural.width) / natural.height)} × ${height} px`;
}

export const DAYS_MESSAGE = 'Enter the number of days, like 30.';

// The expiry as stored: null for a blank field, else a whole number of at
// least 1 (leading zeros dropped).
export function expiryDaysValue(text: string): string | null {
  const trimmed = text.trim();
  if (trimmed === '') return null;
  if (!/^\d+$/.test(trimmed) || Number(trimmed) < 1) throw new Error(DAYS_MESSAGE);
  return String(Number(trimmed));
}

export interface EstimateFields {
  name: string;
  expiryDays: string;
  footer: string;
}

// Throws the days message before anything is written.
export function estimateSettingChanges(fields: EstimateFields): SettingChange[] {
  const days = expiryDaysValue(fields.expiryDays);
  return [
    ['estimate_name', fields.name === 'Estimate' ? null : fields.name],
    ['estimate_expiry_days', days],
    ['estimate_footer', trimmedOrNull(fields.footer)],
  ];
}

// "Quotes (Q-1001)"
export const estimateChoiceLabel = (name: string) => `${name}s (${name[0]}-1001)`;

// The name the form starts at: the stored one (even outside the list, so
// saving doesn't lose it), or "Estimate".
export const storedEstimateName = (value: string | undefined) => (value && value.trim() !== '' ? value : 'Estimate');

export const isListedEstimateName = (name: string) => (ESTIMATE_NAMES as readonly string[]).includes(name);

export const COST_CHECK_CHOICES: readonly { value: string; label: string }[] = [
  { value: '3', label: 'Every 3 months' },
  { value: '6', label: 'Every 6 months' },
  { value: '12', label: 'Every year' },
  { value: '0', label: 'Never' },
];

export function storedCostCheck(value: string | undefined): string {
  return COST_CHECK_CHOICES.some((c) => c.value === value) ? (value as string) : '6';
}

// "inventory tracking on (added an Inventory Asset account and a Cost of
// Goods Sold account)"
export function inventoryOnPhrase(added: readonly string[]): string {
  return added.length === 0 ? 'inventory tracking on' : `inventory tracking on (added ${added.join(' and ')})`;
}
