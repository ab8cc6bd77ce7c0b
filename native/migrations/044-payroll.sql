-- description: payroll
-- The paychecks paid on one date.
CREATE TABLE pay_runs (
  id INTEGER PRIMARY KEY,
  pay_date TEXT NOT NULL,
  period_start TEXT,
  period_end TEXT,
  source TEXT NOT NULL DEFAULT 'manual' CHECK (source IN ('manual', 'import', 'service')),
  external_id TEXT UNIQUE,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_pay_runs_date ON pay_runs (pay_date);

-- Which pay run a paycheck transaction belongs to.
CREATE TABLE paychecks (
  transaction_id INTEGER PRIMARY KEY REFERENCES transactions (id) ON DELETE CASCADE,
  pay_run_id INTEGER NOT NULL REFERENCES pay_runs (id) ON DELETE CASCADE
);

CREATE INDEX idx_paychecks_run ON paychecks (pay_run_id);

-- What makes up a paycheck, as on the pay stub.
CREATE TABLE paycheck_lines (
  id INTEGER PRIMARY KEY,
  transaction_id INTEGER NOT NULL REFERENCES transactions (id) ON DELETE CASCADE,
  type TEXT NOT NULL CHECK (type IN ('earning', 'reimbursement', 'employee_tax', 'employer_tax', 'deduction')),
  code TEXT NOT NULL,
  label TEXT NOT NULL,
  pay_item_id INTEGER REFERENCES employee_pay_items (id) ON DELETE SET NULL,
  hours REAL,
  amount INTEGER NOT NULL CHECK (amount >= 0),
  position INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX idx_paycheck_lines_txn ON paycheck_lines (transaction_id, position);

-- A pay run goes with its last paycheck, however that paycheck row was deleted.
CREATE TRIGGER pay_runs_empty AFTER DELETE ON paychecks
WHEN NOT EXISTS (SELECT 1 FROM paychecks WHERE pay_run_id = OLD.pay_run_id)
BEGIN
  DELETE FROM pay_runs WHERE id = OLD.pay_run_id;
END;
