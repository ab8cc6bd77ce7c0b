// The payroll reads, as SQL with bound parameters. Every figure over many
// paychecks is summed by SQLite over the indexes on paycheck_lines
// (transaction_id, position), paychecks (pay_run_id) and transactions (date),
// so a page receives one row per run, paycheck or group instead of every stub
// line.

// Net pay of a stub: pay and reimbursements less withholding and deductions.
const NET_OF_LINES = `COALESCE(SUM(CASE WHEN l.type IN ('earning', 'reimbursement') THEN l.amount
  WHEN l.type IN ('employee_tax', 'deduction') THEN -l.amount END), 0)`;

export const PAY_RUNS_SQL = `SELECT r.id, r.pay_date, r.period_start, r.period_end, r.source,
  COUNT(DISTINCT p.transaction_id) AS paychecks,
  COALESCE(SUM(CASE WHEN l.type = 'earning' THEN l.amount END), 0) AS gross,
  COALESCE(SUM(CASE WHEN l.type = 'employee_tax' THEN l.amount END), 0) AS employee_taxes,
  COALESCE(SUM(CASE WHEN l.type = 'employer_tax' THEN l.amount END), 0) AS employer_taxes,
  ${NET_OF_LINES} AS net
FROM pay_runs r
JOIN paychecks p ON p.pay_run_id = r.id
LEFT JOIN paycheck_lines l ON l.transaction_id = p.transaction_id
GROUP BY r.id
ORDER BY r.pay_date DESC, r.id DESC`;

export const PAY_RUN_SQL = 'SELECT id, pay_date, period_start, period_end FROM pay_runs WHERE id = $1';

export const PAY_RUN_PAYCHECKS_SQL = `SELECT t.id, t.payee_id AS employee_id, py.name, t.reference, t.memo
FROM paychecks p
JOIN transactions t ON t.id = p.transaction_id
JOIN payees py ON py.id = t.payee_id
WHERE p.pay_run_id = $1
ORDER BY py.name COLLATE NOCASE`;

export const PAY_RUN_LINES_SQL = `SELECT l.transaction_id, l.type, l.code, l.label, l.pay_item_id AS payItemId, l.hours, l.amount
FROM paycheck_lines l
JOIN paychecks p ON p.transaction_id = l.transaction_id
WHERE p.pay_run_id = $1
ORDER BY l.position`;

export const PAY_RUN_BANK_SQL = `SELECT s.account_id
FROM splits s
JOIN paychecks p ON p.transaction_id = s.transaction_id
JOIN accounts a ON a.id = s.account_id
WHERE p.pay_run_id = $1 AND s.amount < 0 AND a.subtype IN ('bank', 'credit_card')
LIMIT 1`;

export const PAY_RUN_OF_SQL = 'SELECT pay_run_id FROM paychecks WHERE transaction_id = $1';

export const PAYCHECK_NETS_SQL = `SELECT t.payee_id AS employee_id, t.date, ${NET_OF_LINES} AS net
FROM paychecks p
JOIN transactions t ON t.id = p.transaction_id
LEFT JOIN paycheck_lines l ON l.transaction_id = t.id
GROUP BY t.id`;

// FICA wages per employee from $1 through $2, leaving out run $3 (the run
// being edited; null leaves out none).
export const FICA_WAGES_BEFORE_SQL = `SELECT t.payee_id AS employee_id,
  SUM(CASE WHEN l.type = 'earning' THEN l.amount ELSE -l.amount END) AS wages
FROM paycheck_lines l
JOIN transactions t ON t.id = l.transaction_id
JOIN paychecks p ON p.transaction_id = t.id
WHERE (l.type = 'earning' OR (l.type = 'deduction' AND l.code = 'before_fica'))
  AND t.date >= $1 AND t.date <= $2 AND ($3 IS NULL OR p.pay_run_id <> $3)
GROUP BY t.payee_id`;

// Every stub line of the paychecks dated $1 to $2 that are not voided.
export const PAYCHECK_LINES_SQL = `SELECT l.transaction_id, p.pay_run_id, t.date, t.payee_id AS employee_id,
  py.name AS employee, t.reference, l.type, l.code, l.label, l.hours, l.amount
FROM paycheck_lines l
JOIN paychecks p ON p.transaction_id = l.transaction_id
JOIN transactions t ON t.id = l.transaction_id
JOIN payees py ON py.id = t.payee_id
WHERE t.date >= $1 AND t.date <= $2 AND t.voided_at IS NULL
ORDER BY t.date, py.name COLLATE NOCASE, l.transaction_id, l.position`;

// One row per paycheck dated $1 to $2 (not voided) with the sums the W-2 and
// 941 figures need: pay, before-FICA deductions, each withheld tax and the
// employer's Social Security and Medicare.
export const PAYCHECK_SUMS_SQL = `SELECT t.id AS transaction_id, t.date, t.payee_id AS employee_id, py.name AS employee,
  COALESCE(SUM(CASE WHEN l.type = 'earning' THEN l.amount END), 0) AS earnings,
  COALESCE(SUM(CASE WHEN l.type = 'deduction' AND l.code = 'before_fica' THEN l.amount END), 0) AS before_fica,
  COALESCE(SUM(CASE WHEN l.type = 'employee_tax' AND l.code = 'federal_income' THEN l.amount END), 0) AS federal_income,
  COALESCE(SUM(CASE WHEN l.type = 'employee_tax' AND l.code = 'social_security' THEN l.amount END), 0) AS social_security,
  COALESCE(SUM(CASE WHEN l.type = 'employee_tax' AND l.code = 'medicare' THEN l.amount END), 0) AS medicare,
  COALESCE(SUM(CASE WHEN l.type = 'employee_tax' AND l.code = 'state_income' THEN l.amount END), 0) AS state_income,
  COALESCE(SUM(CASE WHEN l.type = 'employee_tax' AND l.code = 'local' THEN l.amount END), 0) AS local,
  COALESCE(SUM(CASE WHEN l.type = 'employer_tax' AND l.code = 'social_security' THEN l.amount END), 0) AS employer_social_security,
  COALESCE(SUM(CASE WHEN l.type = 'employer_tax' AND l.code = 'medicare' THEN l.amount END), 0) AS employer_medicare
FROM transactions t
JOIN paychecks p ON p.transaction_id = t.id
JOIN payees py ON py.id = t.payee_id
JOIN paycheck_lines l ON l.transaction_id = t.id
WHERE t.date >= $1 AND t.date <= $2 AND t.voided_at IS NULL
GROUP BY t.id
ORDER BY t.date, t.id`;

// Stub lines summed per employee, type and code over $1 to $2; each sum
// keeps the label of its first line.
export const SUMMARY_SUMS_SQL = `SELECT t.payee_id AS employee_id, py.name AS employee, l.type, l.code, l.label,
  MIN(t.date || ' ' || printf('%012d', l.position)) AS first_line,
  SUM(COALESCE(l.hours, 0)) AS hours, SUM(l.amount) AS amount
FROM paycheck_lines l
JOIN paychecks p ON p.transaction_id = l.transaction_id
JOIN transactions t ON t.id = l.transaction_id
JOIN payees py ON py.id = t.payee_id
WHERE t.date >= $1 AND t.date <= $2 AND t.voided_at IS NULL
GROUP BY t.payee_id, l.type, l.code
ORDER BY first_line, py.name COLLATE NOCASE`;

// Paychecks per employee over $1 to $2.
export const SUMMARY_PAYCHECKS_SQL = `SELECT t.payee_id AS employee_id, COUNT(*) AS paychecks
FROM paychecks p
JOIN transactions t ON t.id = p.transaction_id
WHERE t.date >= $1 AND t.date <= $2 AND t.voided_at IS NULL
  AND EXISTS (SELECT 1 FROM paycheck_lines l WHERE l.transaction_id = p.transaction_id)
GROUP BY t.payee_id`;

export const PAYCHECK_POSTINGS_SQL = `SELECT SUM(CASE WHEN a.type = 'expense' THEN s.amount END) AS expense,
  -SUM(CASE WHEN a.type = 'liability' THEN s.amount END) AS liabilities
FROM splits s
JOIN paychecks p ON p.transaction_id = s.transaction_id
JOIN transactions t ON t.id = s.transaction_id
JOIN accounts a ON a.id = s.account_id
WHERE t.date >= $1 AND t.date <= $2`;

export const OTHER_WAGE_SPENDING_SQL = `SELECT COUNT(DISTINCT t.id) AS count, SUM(s.amount) AS total
FROM splits s
JOIN transactions t ON t.id = s.transaction_id
JOIN accounts a ON a.id = s.account_id
WHERE t.kind <> 'paycheck' AND a.type = 'expense' AND t.date >= $1 AND t.date <= $2
  AND (a.name LIKE '%wage%' OR a.name LIKE '%salar%' OR a.name LIKE '%payroll%')`;

export const EMPLOYEES_SQL = `SELECT e.payee_id, e.first_name, e.middle_name, e.last_name, e.suffix, e.employee_number,
  e.job_title, e.ssn, e.birth_date, e.hire_date, e.release_date, e.pay_schedule, e.filing_status,
  e.dependents_amount, e.extra_withholding, e.work_state, e.deposit_routing, e.deposit_account,
  e.deposit_type, e.deposit_amount, e.deposit2_routing, e.deposit2_account, e.deposit2_type,
  e.emergency_name, e.emergency_phone,
  (SELECT kind FROM employee_pay_items WHERE payee_id = p.id ORDER BY position, id LIMIT 1) AS pay_type,
  (SELECT rate FROM employee_pay_items WHERE payee_id = p.id ORDER BY position, id LIMIT 1) AS pay_rate,
  p.*,
  (SELECT COUNT(*) FROM transactions t WHERE t.payee_id = p.id) AS transaction_count,
  (SELECT MAX(date) FROM transactions t WHERE t.payee_id = p.id) AS last_paid
FROM payees p
LEFT JOIN employees e ON e.payee_id = p.id
WHERE p.is_employee = 1
ORDER BY p.name COLLATE NOCASE`;

export const PAY_ITEMS_SQL = 'SELECT * FROM employee_pay_items WHERE payee_id = $1 ORDER BY position, id';

// A stub line's amount when it belongs to the liability group, as lineGroup
// sorts lines, in SQL.
const TAX_LINE = "l.type IN ('employee_tax', 'employer_tax')";
const GROUP_AMOUNTS = `SUM(CASE WHEN ${TAX_LINE} AND l.code NOT IN ('futa', 'suta', 'state_income', 'other_state', 'local') THEN l.amount ELSE 0 END) AS federal,
    SUM(CASE WHEN ${TAX_LINE} AND l.code IN ('state_income', 'other_state') THEN l.amount ELSE 0 END) AS state,
    SUM(CASE WHEN ${TAX_LINE} AND l.code = 'local' THEN l.amount ELSE 0 END) AS local,
    SUM(CASE WHEN ${TAX_LINE} AND l.code IN ('futa', 'suta') THEN l.amount ELSE 0 END) AS unemployment,
    SUM(CASE WHEN l.type = 'deduction' THEN l.amount ELSE 0 END) AS deductions`;

export const LIABILITY_GROUP_COLUMNS = ['federal', 'state', 'local', 'unemployment', 'deductions'] as const;

// Placeholders $1, $2, … for a list of ids bound one by one.
export const idList = (count: number) => Array.from({ length: count }, (_, i) => `$${i + 1}`).join(', ');

// What paychecks owe on the liability accounts $1…, one row per pay date:
// each group's amount from the stubs that explain their paycheck's credit,
// and under "other" the credits of paychecks whose entry was edited away
// from their stub. Summed in one pass over the stub lines, in transaction
// order, so five years of weekly payroll comes back as one row a week.
export function payrollAccrualsSql(accountCount: number): string {
  return `WITH stub AS (
  SELECT l.transaction_id,
    ${GROUP_AMOUNTS}
  FROM paycheck_lines l
  GROUP BY l.transaction_id
), credited AS (
  SELECT st.*, s.amount AS credit,
    st.federal + st.state + st.local + st.unemployment + st.deductions = -s.amount AS matches
  FROM stub st
  JOIN splits s ON s.transaction_id = st.transaction_id
  WHERE s.account_id IN (${idList(accountCount)}) AND s.amount < 0
)
SELECT t.date, MIN(t.id) AS transaction_id,
  ${LIABILITY_GROUP_COLUMNS.map((g) => `SUM(CASE WHEN c.matches THEN c.${g} ELSE 0 END) AS ${g}`).join(',\n  ')},
  SUM(CASE WHEN c.matches THEN 0 ELSE -c.credit END) AS other
FROM credited c
JOIN transactions t ON t.id = c.transaction_id
GROUP BY t.date
ORDER BY t.date`;
}

// Credits to the liability accounts that no paycheck stub explains.
export function otherCreditsSql(accountCount: number): string {
  return `SELECT s.transaction_id, t.date, t.memo, s.account_id, s.amount
FROM splits s JOIN transactions t ON t.id = s.transaction_id
WHERE s.account_id IN (${idList(accountCount)}) AND s.amount < 0
  AND NOT EXISTS (SELECT 1 FROM paycheck_lines x WHERE x.transaction_id = s.transaction_id)`;
}

// Debits to the liability accounts: the payments, newest first.
export function liabilityPaymentsSql(accountCount: number): string {
  return `SELECT t.id, t.date, t.kind, t.memo, s.account_id, s.amount, p.name AS payee, g.tax_group,
  (SELECT b.description FROM bank_lines b WHERE b.transaction_id = t.id LIMIT 1) AS bank_text
FROM splits s
JOIN transactions t ON t.id = s.transaction_id
LEFT JOIN payees p ON p.id = t.payee_id
LEFT JOIN payroll_tax_payments g ON g.transaction_id = t.id
WHERE s.account_id IN (${idList(accountCount)}) AND s.amount > 0
ORDER BY t.date DESC, t.id DESC`;
}

export function accountBalancesSql(accountCount: number): string {
  return `SELECT account_id, SUM(amount) AS amount FROM splits WHERE account_id IN (${idList(accountCount)}) GROUP BY account_id`;
}
