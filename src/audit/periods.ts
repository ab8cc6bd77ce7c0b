// The audit log page's choices.
export const AUDIT_PERIODS = [
  { id: 'today', label: 'Today' },
  { id: '7d', label: 'Last 7 days' },
  { id: 'month', label: 'This month' },
  { id: '30d', label: 'Last 30 days' },
  { id: 'all', label: 'All time' },
] as const;
export type AuditPeriod = (typeof AUDIT_PERIODS)[number]['id'];

export const AUDIT_CATEGORIES = [
  { id: 'all', label: 'Everything' },
  { id: 'transaction', label: 'Transactions' },
  { id: 'account', label: 'Accounts' },
  { id: 'payee', label: 'Customers & payees' },
  { id: 'tax', label: 'Sales tax' },
  { id: 'settings', label: 'Settings' },
] as const;
export type AuditCategory = (typeof AUDIT_CATEGORIES)[number]['id'];

// Local midnight at the start of the period, in the UTC form audit_log.at
// is stored in; null for all time.
export function periodStart(period: AuditPeriod, now = new Date()): string | null {
  const start = new Date(now.getFullYear(), now.getMonth(), now.getDate());
  if (period === 'all') return null;
  if (period === '7d') start.setDate(start.getDate() - 6);
  if (period === '30d') start.setDate(start.getDate() - 29);
  if (period === 'month') start.setDate(1);
  return start.toISOString();
}
