-- description: payroll tax payments
-- Payments recorded on the Payroll taxes page, with what each was for.
CREATE TABLE payroll_tax_payments (
  transaction_id INTEGER PRIMARY KEY REFERENCES transactions (id) ON DELETE CASCADE,
  tax_group TEXT NOT NULL CHECK (tax_group IN ('federal', 'state', 'local', 'unemployment', 'deductions', 'other'))
);
