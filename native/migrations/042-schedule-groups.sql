-- description: schedule groups
-- SQLite cannot change a CHECK in place: the table is made again with the longer list of
-- methods and group_id. Each older schedule stands alone in a group of its own.
CREATE TABLE scheduled_payments_new (
  id INTEGER PRIMARY KEY,
  bill_id INTEGER NOT NULL REFERENCES transactions (id) ON DELETE CASCADE,
  pay_from_account_id INTEGER NOT NULL REFERENCES accounts (id),
  pay_date TEXT NOT NULL,
  amount INTEGER NOT NULL CHECK (amount > 0),
  method TEXT NOT NULL DEFAULT 'manual' CHECK (method IN ('manual', 'check', 'bill_pay', 'ach', 'other')),
  provider TEXT,
  provider_ref TEXT,
  memo TEXT,
  payment_id INTEGER REFERENCES transactions (id) ON DELETE SET NULL,
  group_id INTEGER,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

INSERT INTO scheduled_payments_new (id, bill_id, pay_from_account_id, pay_date, amount, method,
                                    provider, provider_ref, memo, payment_id, group_id, created_at)
SELECT id, bill_id, pay_from_account_id, pay_date, amount, method,
       provider, provider_ref, memo, payment_id, id, created_at
FROM scheduled_payments;

DROP TABLE scheduled_payments;

ALTER TABLE scheduled_payments_new RENAME TO scheduled_payments;

CREATE INDEX idx_scheduled_payments_bill ON scheduled_payments (bill_id);
CREATE INDEX idx_scheduled_payments_due ON scheduled_payments (payment_id, pay_date);
CREATE INDEX idx_scheduled_payments_group ON scheduled_payments (group_id);

CREATE TRIGGER audit_scheduled_payments_insert AFTER INSERT ON scheduled_payments
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'scheduled_payments', NEW.id, NEW.bill_id, 'insert',
    NULL,
    json_object('id', NEW.id, 'bill_id', NEW.bill_id, 'pay_from_account_id', NEW.pay_from_account_id, 'pay_date', NEW.pay_date, 'amount', NEW.amount, 'method', NEW.method, 'memo', NEW.memo, 'payment_id', NEW.payment_id, 'group_id', NEW.group_id));
END;

CREATE TRIGGER audit_scheduled_payments_update AFTER UPDATE ON scheduled_payments
WHEN json_object('pay_from_account_id', OLD.pay_from_account_id, 'pay_date', OLD.pay_date, 'amount', OLD.amount, 'method', OLD.method, 'memo', OLD.memo, 'payment_id', OLD.payment_id, 'group_id', OLD.group_id) IS NOT json_object('pay_from_account_id', NEW.pay_from_account_id, 'pay_date', NEW.pay_date, 'amount', NEW.amount, 'method', NEW.method, 'memo', NEW.memo, 'payment_id', NEW.payment_id, 'group_id', NEW.group_id)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'scheduled_payments', NEW.id, NEW.bill_id, 'update',
    json_object('id', OLD.id, 'bill_id', OLD.bill_id, 'pay_from_account_id', OLD.pay_from_account_id, 'pay_date', OLD.pay_date, 'amount', OLD.amount, 'method', OLD.method, 'memo', OLD.memo, 'payment_id', OLD.payment_id, 'group_id', OLD.group_id),
    json_object('id', NEW.id, 'bill_id', NEW.bill_id, 'pay_from_account_id', NEW.pay_from_account_id, 'pay_date', NEW.pay_date, 'amount', NEW.amount, 'method', NEW.method, 'memo', NEW.memo, 'payment_id', NEW.payment_id, 'group_id', NEW.group_id));
END;

CREATE TRIGGER audit_scheduled_payments_delete AFTER DELETE ON scheduled_payments
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'scheduled_payments', OLD.id, OLD.bill_id, 'delete',
    json_object('id', OLD.id, 'bill_id', OLD.bill_id, 'pay_from_account_id', OLD.pay_from_account_id, 'pay_date', OLD.pay_date, 'amount', OLD.amount, 'method', OLD.method, 'memo', OLD.memo, 'payment_id', OLD.payment_id, 'group_id', OLD.group_id),
    NULL);
END;
