-- description: sales tax payments
-- The filing period each sales tax payment pays; the payment itself is an ordinary
-- transaction, and deleting it removes this row too.
CREATE TABLE sales_tax_payments (
  id INTEGER PRIMARY KEY,
  transaction_id INTEGER NOT NULL REFERENCES transactions (id) ON DELETE CASCADE,
  period_start TEXT NOT NULL,
  period_end TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_sales_tax_payments_period ON sales_tax_payments (period_start);

CREATE TRIGGER audit_sales_tax_payments_insert AFTER INSERT ON sales_tax_payments
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'sales_tax_payments', NEW.id, NEW.transaction_id, 'insert',
    NULL,
    json_object('id', NEW.id, 'transaction_id', NEW.transaction_id, 'period_start', NEW.period_start, 'period_end', NEW.period_end));
END;

CREATE TRIGGER audit_sales_tax_payments_delete AFTER DELETE ON sales_tax_payments
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'sales_tax_payments', OLD.id, OLD.transaction_id, 'delete',
    json_object('id', OLD.id, 'transaction_id', OLD.transaction_id, 'period_start', OLD.period_start, 'period_end', OLD.period_end),
    NULL);
END;
