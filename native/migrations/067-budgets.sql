-- description: budgets
-- A plan for one fiscal year, for the whole company, one project or one tracking option.
CREATE TABLE budgets (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL CHECK (trim(name) <> ''),
  start_month TEXT NOT NULL CHECK (start_month GLOB '[0-9][0-9][0-9][0-9]-[0-1][0-9]'),
  project_id INTEGER REFERENCES projects (id),
  option_id INTEGER REFERENCES tracking_options (id),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  CHECK (project_id IS NULL OR option_id IS NULL),
  UNIQUE (start_month, name)
);

-- One account's amount for one month, income and expenses both positive.
CREATE TABLE budget_lines (
  id INTEGER PRIMARY KEY,
  budget_id INTEGER NOT NULL REFERENCES budgets (id) ON DELETE CASCADE,
  account_id INTEGER NOT NULL REFERENCES accounts (id) ON DELETE CASCADE,
  month TEXT NOT NULL,
  amount INTEGER NOT NULL,
  UNIQUE (budget_id, account_id, month)
);

CREATE INDEX idx_budget_lines_account ON budget_lines (account_id);
