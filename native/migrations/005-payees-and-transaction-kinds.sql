-- description: payees and transaction kinds
CREATE TABLE payees (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

-- Which form made the transaction, so that it reopens in the same form.
ALTER TABLE transactions ADD COLUMN kind TEXT NOT NULL DEFAULT 'journal';
ALTER TABLE transactions ADD COLUMN payee_id INTEGER REFERENCES payees (id);

CREATE INDEX idx_transactions_payee ON transactions (payee_id);
