-- description: bank import and reconciliation
CREATE TABLE reconciliations (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  statement_date TEXT NOT NULL,
  statement_balance INTEGER NOT NULL,
  finished_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_reconciliations_account ON reconciliations (account_id, statement_date);

-- Lines from bank or card files, waiting to be added, matched or excluded. A line already
-- imported for an account is never imported twice.
CREATE TABLE bank_lines (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  external_id TEXT NOT NULL,
  date TEXT NOT NULL,
  amount INTEGER NOT NULL,
  description TEXT NOT NULL,
  memo TEXT,
  check_number TEXT,
  status TEXT NOT NULL DEFAULT 'new' CHECK (status IN ('new', 'added', 'matched', 'excluded')),
  transaction_id INTEGER REFERENCES transactions (id) ON DELETE SET NULL,
  imported_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (account_id, external_id)
);

CREATE INDEX idx_bank_lines_review ON bank_lines (account_id, status, date);
CREATE INDEX idx_bank_lines_transaction ON bank_lines (transaction_id);

-- The reconciliation that cleared a line; NULL = not reconciled.
ALTER TABLE splits ADD COLUMN reconciliation_id INTEGER REFERENCES reconciliations (id);

CREATE INDEX idx_splits_reconciliation ON splits (reconciliation_id);

CREATE TRIGGER audit_reconciliations_insert AFTER INSERT ON reconciliations
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'reconciliations', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'account_id', NEW.account_id, 'statement_date', NEW.statement_date, 'statement_balance', NEW.statement_balance));
END;

CREATE TRIGGER audit_reconciliations_delete AFTER DELETE ON reconciliations
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'reconciliations', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'account_id', OLD.account_id, 'statement_date', OLD.statement_date, 'statement_balance', OLD.statement_balance),
    NULL);
END;
