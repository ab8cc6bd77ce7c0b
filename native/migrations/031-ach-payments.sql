-- description: ach payments
-- The bank's ACH origination settings for an account bills are paid from.
CREATE TABLE ach_settings (
  account_id INTEGER PRIMARY KEY REFERENCES accounts (id) ON DELETE CASCADE,
  bank_name TEXT NOT NULL,
  bank_routing TEXT NOT NULL,
  company_id TEXT NOT NULL,
  immediate_origin TEXT NOT NULL,
  company_name TEXT NOT NULL,
  balanced INTEGER NOT NULL DEFAULT 0 CHECK (balanced IN (0, 1)),
  offset_account TEXT,
  offset_type TEXT NOT NULL DEFAULT 'checking' CHECK (offset_type IN ('checking', 'savings'))
);

-- Each ACH file made, kept with its text so it can be saved again.
CREATE TABLE ach_batches (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  effective_date TEXT NOT NULL,
  entry_count INTEGER NOT NULL,
  total INTEGER NOT NULL,
  file_name TEXT NOT NULL,
  contents TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

-- Bill payments to send by ACH; batch_id NULL = not in a file yet.
CREATE TABLE ach_payments (
  payment_id INTEGER PRIMARY KEY REFERENCES transactions (id) ON DELETE CASCADE,
  batch_id INTEGER REFERENCES ach_batches (id) ON DELETE SET NULL
);

CREATE INDEX idx_ach_payments_batch ON ach_payments (batch_id);

ALTER TABLE payees ADD COLUMN bank_type TEXT CHECK (bank_type IN ('checking', 'savings'));

CREATE TRIGGER audit_ach_settings_insert AFTER INSERT ON ach_settings
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'ach_settings', NEW.account_id, NULL, 'insert',
    NULL,
    json_object('account_id', NEW.account_id, 'bank_name', NEW.bank_name, 'bank_routing', NEW.bank_routing, 'company_id', NEW.company_id, 'immediate_origin', NEW.immediate_origin, 'company_name', NEW.company_name, 'balanced', NEW.balanced, 'offset_type', NEW.offset_type, 'offset_account', CASE WHEN NEW.offset_account IS NULL THEN NULL ELSE '••' || substr(NEW.offset_account, -4) END));
END;

CREATE TRIGGER audit_ach_settings_update AFTER UPDATE ON ach_settings
WHEN json_object('account_id', OLD.account_id, 'bank_name', OLD.bank_name, 'bank_routing', OLD.bank_routing, 'company_id', OLD.company_id, 'immediate_origin', OLD.immediate_origin, 'company_name', OLD.company_name, 'balanced', OLD.balanced, 'offset_type', OLD.offset_type, 'offset_account', OLD.offset_account) IS NOT json_object('account_id', NEW.account_id, 'bank_name', NEW.bank_name, 'bank_routing', NEW.bank_routing, 'company_id', NEW.company_id, 'immediate_origin', NEW.immediate_origin, 'company_name', NEW.company_name, 'balanced', NEW.balanced, 'offset_type', NEW.offset_type, 'offset_account', NEW.offset_account)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'ach_settings', NEW.account_id, NULL, 'update',
    json_object('account_id', OLD.account_id, 'bank_name', OLD.bank_name, 'bank_routing', OLD.bank_routing, 'company_id', OLD.company_id, 'immediate_origin', OLD.immediate_origin, 'company_name', OLD.company_name, 'balanced', OLD.balanced, 'offset_type', OLD.offset_type, 'offset_account', CASE WHEN OLD.offset_account IS NULL THEN NULL ELSE '••' || substr(OLD.offset_account, -4) END),
    json_object('account_id', NEW.account_id, 'bank_name', NEW.bank_name, 'bank_routing', NEW.bank_routing, 'company_id', NEW.company_id, 'immediate_origin', NEW.immediate_origin, 'company_name', NEW.company_name, 'balanced', NEW.balanced, 'offset_type', NEW.offset_type, 'offset_account', CASE WHEN NEW.offset_account IS NULL THEN NULL ELSE '••' || substr(NEW.offset_account, -4) END));
END;

CREATE TRIGGER audit_ach_settings_delete AFTER DELETE ON ach_settings
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'ach_settings', OLD.account_id, NULL, 'delete',
    json_object('account_id', OLD.account_id, 'bank_name', OLD.bank_name, 'bank_routing', OLD.bank_routing, 'company_id', OLD.company_id, 'immediate_origin', OLD.immediate_origin, 'company_name', OLD.company_name, 'balanced', OLD.balanced, 'offset_type', OLD.offset_type, 'offset_account', CASE WHEN OLD.offset_account IS NULL THEN NULL ELSE '••' || substr(OLD.offset_account, -4) END),
    NULL);
END;

CREATE TRIGGER audit_ach_batches_insert AFTER INSERT ON ach_batches
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'ach_batches', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'account_id', NEW.account_id, 'effective_date', NEW.effective_date, 'entry_count', NEW.entry_count, 'total', NEW.total, 'file_name', NEW.file_name));
END;

CREATE TRIGGER audit_ach_batches_delete AFTER DELETE ON ach_batches
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'ach_batches', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'account_id', OLD.account_id, 'effective_date', OLD.effective_date, 'entry_count', OLD.entry_count, 'total', OLD.total, 'file_name', OLD.file_name),
    NULL);
END;

CREATE TRIGGER audit_ach_payments_insert AFTER INSERT ON ach_payments
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'ach_payments', NEW.payment_id, NEW.payment_id, 'insert',
    NULL,
    json_object('payment_id', NEW.payment_id, 'batch_id', NEW.batch_id));
END;

CREATE TRIGGER audit_ach_payments_update AFTER UPDATE ON ach_payments
WHEN json_object('payment_id', OLD.payment_id, 'batch_id', OLD.batch_id) IS NOT json_object('payment_id', NEW.payment_id, 'batch_id', NEW.batch_id)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'ach_payments', NEW.payment_id, NEW.payment_id, 'update',
    json_object('payment_id', OLD.payment_id, 'batch_id', OLD.batch_id),
    json_object('payment_id', NEW.payment_id, 'batch_id', NEW.batch_id));
END;

CREATE TRIGGER audit_ach_payments_delete AFTER DELETE ON ach_payments
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'ach_payments', OLD.payment_id, OLD.payment_id, 'delete',
    json_object('payment_id', OLD.payment_id, 'batch_id', OLD.batch_id),
    NULL);
END;
