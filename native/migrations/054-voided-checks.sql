-- description: voided checks
-- A voided transaction keeps its date, number and payee but loses its lines.
ALTER TABLE transactions ADD COLUMN voided_at TEXT;
ALTER TABLE transactions ADD COLUMN void_reason TEXT;
ALTER TABLE transactions ADD COLUMN void_account_id INTEGER REFERENCES accounts (id);
ALTER TABLE transactions ADD COLUMN void_amount INTEGER;

CREATE INDEX idx_transactions_void_account ON transactions (void_account_id)
  WHERE void_account_id IS NOT NULL;

DROP TRIGGER audit_transactions_update;

CREATE TRIGGER audit_transactions_update AFTER UPDATE ON transactions
WHEN json_object('id', OLD.id, 'kind', OLD.kind, 'date', OLD.date, 'reference', OLD.reference, 'memo', OLD.memo, 'payee_id', OLD.payee_id, 'due_date', OLD.due_date, 'voided_at', OLD.voided_at, 'void_reason', OLD.void_reason) IS NOT json_object('id', NEW.id, 'kind', NEW.kind, 'date', NEW.date, 'reference', NEW.reference, 'memo', NEW.memo, 'payee_id', NEW.payee_id, 'due_date', NEW.due_date, 'voided_at', NEW.voided_at, 'void_reason', NEW.void_reason)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'transactions', NEW.id, NEW.id, 'update',
    json_object('id', OLD.id, 'kind', OLD.kind, 'date', OLD.date, 'reference', OLD.reference, 'memo', OLD.memo, 'payee_id', OLD.payee_id, 'due_date', OLD.due_date, 'voided_at', OLD.voided_at, 'void_reason', OLD.void_reason),
    json_object('id', NEW.id, 'kind', NEW.kind, 'date', NEW.date, 'reference', NEW.reference, 'memo', NEW.memo, 'payee_id', NEW.payee_id, 'due_date', NEW.due_date, 'voided_at', NEW.voided_at, 'void_reason', NEW.void_reason));
END;
