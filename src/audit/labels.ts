// How recorded fields and settings keys are named in the history.

export const FIELD_LABELS: Readonly<Record<string, string>> = {
  kind: 'Type', date: 'Date', due_date: 'Due date', reference: 'Reference', memo: 'Memo', payee_id: 'Payee',
  code: 'Code', name: 'Name', type: 'Type', subtype: 'Detail type', description: 'Description', is_active: 'Active',
  parent_id: 'Parent account', default_account_id: 'Default category', is_customer: 'Customer', is_vendor: 'Vendor',
  email: 'Email', phone: 'Phone', address: 'Address', terms_days: 'Terms', notes: 'Notes', tax_exempt: 'Tax exempt',
  tax_rate_id: 'Sales tax', track_1099: '1099 vendor', tax_id: 'Tax ID', price: 'Default price',
  income_account_id: 'Income account', frequency: 'How often', interval_count: 'Every', start_date: 'Starts',
  next_date: 'Next date', end_date: 'Ends', remaining: 'Times left', mode: 'Mode', template: 'Transaction',
  rate_ppm: 'Rate', account_id: 'Account', category_id: 'Category', direction: 'Direction', match_type: 'Match',
  match_text: 'Text', amount_min: 'Minimum amount', amount_max: 'Maximum amount', auto_add: 'Auto-add',
  position: 'Order', institution: 'Bank', account_last4: 'Last digits', credit_limit: 'Credit limit',
  user_name: 'Your name', value: 'Value', detail: 'Account kind', cost_of_sales: 'Cost of goods sold',
  opened_on: 'Opened', statement_date: 'Statement date', cost_account_id: 'Cost account',
  ssn: 'Social Security number', cc_email: 'CC email', custom_fields: 'Custom fields',
};

export const SETTING_LABELS: Readonly<Record<string, string>> = {
  show_account_codes: 'Show account numbers', default_tax_rate_id: 'Default tax rate', closing_date: 'Closing date',
  theme: 'Appearance', customer_custom_fields: 'Customer custom fields', 'custom-reports': 'Custom reports',
  'management-reports': 'Management reports', banking_hidden: 'Accounts hidden in Banking',
  banking_order: 'Order of accounts in Banking', books_start: 'Books start date', history_from: 'History starts',
  opening_from_trial_balance: 'Opening balances from a trial balance', report_basis: 'Default report basis',
  fiscal_year_start: 'Fiscal year starts', ledger_view: 'Show debits and credits', move_from: 'Moving from',
  move_accounts_done: 'Move-in: accounts finished', move_ar_done: 'Move-in: customer balances finished',
  move_ap_done: 'Move-in: vendor balances finished', setup_completed: 'Setup steps finished',
  setup_skipped: 'Setup steps skipped', setup_contacts_skipped: 'Setup: contacts skipped',
  setup_hidden: 'Setup guide hidden', snapshot_hidden_notes: 'Notes hidden on the Monthly snapshot',
  payroll_import_columns: 'Payroll import columns', payroll_wages_account: 'Payroll wages account',
  payroll_taxes_account: 'Payroll taxes account', payroll_liabilities_account: 'Payroll liabilities account',
  auto_tax_states: 'Automatic sales tax states', auto_tax_company_ref: 'Automatic sales tax account',
  invoice_logo: 'Invoice logo', invoice_logo_size: 'Invoice logo size', invoice_show_name: 'Show company name on invoices',
  invoice_footer: 'Invoice footer', statement_footer: 'Statement footer', estimate_name: 'What estimates are called',
  estimate_footer: 'Estimate footer', estimate_expiry_days: 'Estimates expire after (days)',
  email_signature: 'Email signature', cost_check_months: 'Check product costs every (months)',
};

export function humanize(name: string): string {
  const text = name.replace(/[_-]+/g, ' ').trim();
  return text.charAt(0).toUpperCase() + text.slice(1);
}

export function fieldLabel(field: string): string {
  return FIELD_LABELS[field] ?? humanize(field);
}

export function settingLabel(key: string): string {
  if (SETTING_LABELS[key]) return SETTING_LABELS[key];
  if (key.startsWith('report:')) return `${humanize(key.slice('report:'.length))} report choices`;
  return humanize(key);
}
