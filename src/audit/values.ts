// Recorded values as the history shows them.
import { TRANSACTION_KIND_LABELS } from '../ledger';
import { formatDate, formatMoney, MONTH_NAMES } from '../format';
import { formatRatePpm, termsLabel } from '../sales';
import { fieldLabel, humanize } from './labels';

export type Values = Record<string, unknown>;

export interface AuditNames {
  accounts: Map<number, string>;
  payees: Map<number, string>;
  taxRates: Map<number, string>;
  transactions: Map<number, string>;
}

export { transactionTitle } from '../ledger';

const DATE_FIELDS = new Set(['start_date', 'next_date', 'end_date', 'date', 'due_date']);
const MONEY_FIELDS = new Set(['amount', 'price', 'unit_price', 'amount_min', 'amount_max', 'credit_limit', 'cost', 'statement_balance']);
const ACCOUNT_FIELDS = new Set(['account_id', 'default_account_id', 'parent_id', 'category_id', 'income_account_id', 'cost_account_id']);
const PAYEE_FIELDS = new Set(['payee_id', 'person_id', 'customer_id']);
const YES_NO_FIELDS = new Set([
  'is_active', 'is_customer', 'is_vendor', 'tax_exempt', 'track_1099', 'taxable', 'auto_add', 'is_employee',
  'cost_of_sales', 'no_material_cost', 'billable',
]);
const HUMANIZED_FIELDS = new Set(['type', 'subtype', 'detail', 'pay_type', 'pay_schedule', 'filing_status', 'deposit_type', 'bank_type']);

export function accountName(names: AuditNames, id: unknown): string {
  return names.accounts.get(Number(id)) ?? `account #${String(id)}`;
}

export function payeeName(names: AuditNames, id: unknown): string {
  return names.payees.get(Number(id)) ?? `payee #${String(id)}`;
}

function rateName(names: AuditNames, id: unknown): string {
  return names.taxRates.get(Number(id)) ?? `rate #${String(id)}`;
}

export function plainValue(value: unknown): string {
  const text = typeof value === 'string' ? value : JSON.stringify(value) ?? String(value);
  if (typeof value === 'string' && (text.startsWith('[') || text.startsWith('{'))) {
    try {
      JSON.parse(text);
      return '(details)';
    } catch {
      // Not JSON after all: shown as it is.
    }
  }
  if (typeof value !== 'string' && typeof value === 'object') return '(details)';
  if (text.startsWith('data:')) return '(image)';
  if (/^\d{4}-\d{2}-\d{2}$/.test(text)) return formatDate(text);
  return typeof value === 'string' ? value : String(value);
}

export function isUnset(value: unknown): boolean {
  return value === null || value === undefined || value === '';
}

export function formatAuditValue(field: string, value: unknown, names: AuditNames): string {
  if (isUnset(value)) return '—';
  if (field === 'template') return '(lines)';
  if (field === 'mode') return value === 'auto' ? 'Create automatically' : 'Remind me';
  if (DATE_FIELDS.has(field)) return formatDate(String(value));
  if (MONEY_FIELDS.has(field)) return formatMoney(Number(value));
  if (field === 'direction') return value === 'out' ? 'Money out' : value === 'in' ? 'Money in' : 'Any';
  if (field === 'match_type') return value === 'starts' ? 'Starts with' : value === 'equals' ? 'Is exactly' : 'Contains';
  if (field === 'rate_ppm') return formatRatePpm(Number(value));
  if (ACCOUNT_FIELDS.has(field)) return accountName(names, value);
  if (PAYEE_FIELDS.has(field)) return payeeName(names, value);
  if (field === 'tax_rate_id') return rateName(names, value);
  if (YES_NO_FIELDS.has(field)) return Number(value) !== 0 ? 'Yes' : 'No';
  if (HUMANIZED_FIELDS.has(field)) return humanize(String(value));
  if (field === 'terms_days') return termsLabel(Number(value));
  if (field === 'kind') return TRANSACTION_KIND_LABELS[String(value)] ?? String(value);
  return plainValue(value);
}

function sameValue(a: unknown, b: unknown): boolean {
  return JSON.stringify(a ?? null) === JSON.stringify(b ?? null);
}

export function fieldChanges(old: Values, next: Values, names: AuditNames, leftOut: readonly string[] = ['id']): string[] {
  const keys = [...Object.keys(old), ...Object.keys(next).filter((key) => !(key in old))];
  return keys
    .filter((key) => !leftOut.includes(key) && !sameValue(old[key], next[key]))
    .map((key) => `${fieldLabel(key)}: ${formatAuditValue(key, old[key], names)} → ${formatAuditValue(key, next[key], names)}`);
}

interface SavedReport {
  id?: unknown;
  name?: string;
  options?: { title?: string };
}

function reportList(value: unknown): SavedReport[] {
  try {
    const parsed: unknown = typeof value === 'string' ? JSON.parse(value) : null;
    return Array.isArray(parsed) ? (parsed as SavedReport[]) : [];
  } catch {
    return [];
  }
}

function reportName(report: SavedReport): string {
  return `“${report.name || report.options?.title || 'Untitled report'}”`;
}

function looksLikeJsonOrImage(value: unknown): boolean {
  if (typeof value !== 'string') return false;
  if (value.startsWith('data:')) return true;
  if (!value.startsWith('[') && !value.startsWith('{')) return false;
  try {
    JSON.parse(value);
    return true;
  } catch {
    return false;
  }
}

const ON_OFF_SETTINGS = new Set(['show_account_codes', 'invoice_show_name', 'ledger_view']);
const YES_NO_SETTINGS = new Set(['move_accounts_done', 'move_ar_done', 'move_ap_done', 'setup_contacts_skipped', 'setup_hidden']);
const ACCOUNT_SETTINGS = new Set(['payroll_wages_account', 'payroll_taxes_account', 'payroll_liabilities_account']);
const MOVE_FROM: Readonly<Record<string, string>> = {
  qbd: 'QuickBooks Desktop',
  qbo: 'QuickBooks Online',
  xero: 'Xero',
  other: 'Another app',
};

function settingSide(key: string, value: unknown, names: AuditNames): string {
  if (isUnset(value)) return '—';
  const text = String(value);
  if (ON_OFF_SETTINGS.has(key)) return text === '1' ? 'On' : 'Off';
  if (YES_NO_SETTINGS.has(key)) return text === '1' ? 'Yes' : 'No';
  if (ACCOUNT_SETTINGS.has(key)) return accountName(names, text);
  if (key === 'default_tax_rate_id') return rateName(names, text);
  if (key === 'report_basis' || key === 'theme') return humanize(text);
  if (key === 'move_from') return MOVE_FROM[text] ?? humanize(text);
  const month = /^(\d{4})-(\d{2})$/.exec(text);
  if (key === 'history_from' && month) return `${MONTH_NAMES[Number(month[2]) - 1]} ${month[1]}`;
  return plainValue(value);
}

function hiddenAccounts(value: unknown, names: AuditNames): string {
  const ids = reportList(value) as unknown[];
  return isUnset(value) || ids.length === 0 ? '—' : ids.map((id) => accountName(names, id)).join(', ');
}

export function settingChange(key: string, old: unknown, next: unknown, names: AuditNames): string[] {
  if (key === 'custom-reports' || key === 'management-reports') {
    const before = reportList(old);
    const after = reportList(next);
    const lines = [
      ...after.filter((r) => !before.some((b) => b.id === r.id)).map((r) => `Added ${reportName(r)}`),
      ...after
        .filter((r) => before.some((b) => b.id === r.id && JSON.stringify(b) !== JSON.stringify(r)))
        .map((r) => `Changed ${reportName(r)}`),
      ...before.filter((b) => !after.some((r) => r.id === b.id)).map((b) => `Removed ${reportName(b)}`),
    ];
    return lines.length > 0 ? lines : ['Changed'];
  }
  if (key === 'banking_hidden') return [`${hiddenAccounts(old, names)} → ${hiddenAccounts(next, names)}`];
  if (looksLikeJsonOrImage(old) || looksLikeJsonOrImage(next)) {
    if (isUnset(old)) return ['Set'];
    if (isUnset(next)) return ['Cleared'];
    return ['Changed'];
  }
  return [`${settingSide(key, old, names)} → ${settingSide(key, next, names)}`];
}
