-- description: core double-entry schema
-- Conventions of every table in this file:
-- * Money is INTEGER cents, never floating point; rates are integers too
--   (sales tax in parts per million: 7.25% is 72500).
-- * In splits a positive amount is a debit and a negative one a credit. The lines of a
--   transaction sum to zero: the program enforces it when it posts, and the view
--   unbalanced_transactions must always be empty.
-- * Dates are ISO-8601 text YYYY-MM-DD. Creation times default to datetime('now');
--   event times to strftime('%Y-%m-%dT%H:%M:%fZ', 'now'); local calendar days come
--   from date('now', 'localtime').
-- * Row ids are INTEGER PRIMARY KEY.
-- * Flags are INTEGER with a default and CHECK (flag IN (0, 1)); enumerations are TEXT
--   with a CHECK listing the allowed values.
-- * Names that people type and must be unique are UNIQUE COLLATE NOCASE.
-- * Every reference is a declared foreign key; what a deletion does to the rows pointing
--   at the deleted row is given with each column.

CREATE TABLE accounts (
  id INTEGER PRIMARY KEY,
  code TEXT UNIQUE,
  name TEXT NOT NULL,
  type TEXT NOT NULL CHECK (type IN ('asset', 'liability', 'equity', 'income', 'expense')),
  parent_id INTEGER REFERENCES accounts (id),
  description TEXT,
  is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_accounts_parent ON accounts (parent_id);

CREATE TABLE transactions (
  id INTEGER PRIMARY KEY,
  date TEXT NOT NULL CHECK (date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  reference TEXT,
  memo TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_transactions_date ON transactions (date);

CREATE TABLE splits (
  id INTEGER PRIMARY KEY,
  transaction_id INTEGER NOT NULL REFERENCES transactions (id) ON DELETE CASCADE,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  amount INTEGER NOT NULL CHECK (amount <> 0),
  memo TEXT
);

CREATE INDEX idx_splits_transaction ON splits (transaction_id);
CREATE INDEX idx_splits_account ON splits (account_id);

-- The integrity check of the books: must return no rows.
CREATE VIEW unbalanced_transactions AS
  SELECT transaction_id, SUM(amount) AS imbalance
  FROM splits
  GROUP BY transaction_id
  HAVING SUM(amount) <> 0;
