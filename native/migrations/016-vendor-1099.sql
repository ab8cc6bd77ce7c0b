-- description: vendor 1099
ALTER TABLE payees ADD COLUMN track_1099 INTEGER NOT NULL DEFAULT 0 CHECK (track_1099 IN (0, 1));
ALTER TABLE payees ADD COLUMN tax_id TEXT;

-- The audit log keeps only the tax ID's last four characters.
DROP TRIGGER audit_payees_insert;
DROP TRIGGER audit_payees_update;
DROP TRIGGER audit_payees_delete;

CREATE TRIGGER audit_payees_insert AFTER INSERT ON payees
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payees', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'name', NEW.name, 'is_active', NEW.is_active, 'default_account_id', NEW.default_account_id, 'is_customer', NEW.is_customer, 'is_vendor', NEW.is_vendor, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'terms_days', NEW.terms_days, 'notes', NEW.notes, 'tax_exempt', NEW.tax_exempt, 'tax_rate_id', NEW.tax_rate_id, 'track_1099', NEW.track_1099, 'tax_id', CASE WHEN NEW.tax_id IS NULL THEN NULL ELSE '••' || substr(NEW.tax_id, -4) END));
END;

CREATE TRIGGER audit_payees_update AFTER UPDATE ON payees
WHEN json_object('id', OLD.id, 'name', OLD.name, 'is_active', OLD.is_active, 'default_account_id', OLD.default_account_id, 'is_customer', OLD.is_customer, 'is_vendor', OLD.is_vendor, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'terms_days', OLD.terms_days, 'notes', OLD.notes, 'tax_exempt', OLD.tax_exempt, 'tax_rate_id', OLD.tax_rate_id, 'track_1099', OLD.track_1099, 'tax_id', OLD.tax_id) IS NOT json_object('id', NEW.id, 'name', NEW.name, 'is_active', NEW.is_active, 'default_account_id', NEW.default_account_id, 'is_customer', NEW.is_customer, 'is_vendor', NEW.is_vendor, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'terms_days', NEW.terms_days, 'notes', NEW.notes, 'tax_exempt', NEW.tax_exempt, 'tax_rate_id', NEW.tax_rate_id, 'track_1099', NEW.track_1099, 'tax_id', NEW.tax_id)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payees', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'name', OLD.name, 'is_active', OLD.is_active, 'default_account_id', OLD.default_account_id, 'is_customer', OLD.is_customer, 'is_vendor', OLD.is_vendor, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'terms_days', OLD.terms_days, 'notes', OLD.notes, 'tax_exempt', OLD.tax_exempt, 'tax_rate_id', OLD.tax_rate_id, 'track_1099', OLD.track_1099, 'tax_id', CASE WHEN OLD.tax_id IS NULL THEN NULL ELSE '••' || substr(OLD.tax_id, -4) END),
    json_object('id', NEW.id, 'name', NEW.name, 'is_active', NEW.is_active, 'default_account_id', NEW.default_account_id, 'is_customer', NEW.is_customer, 'is_vendor', NEW.is_vendor, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'terms_days', NEW.terms_days, 'notes', NEW.notes, 'tax_exempt', NEW.tax_exempt, 'tax_rate_id', NEW.tax_rate_id, 'track_1099', NEW.track_1099, 'tax_id', CASE WHEN NEW.tax_id IS NULL THEN NULL ELSE '••' || substr(NEW.tax_id, -4) END));
END;

CREATE TRIGGER audit_payees_delete AFTER DELETE ON payees
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payees', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'name', OLD.name, 'is_active', OLD.is_active, 'default_account_id', OLD.default_account_id, 'is_customer', OLD.is_customer, 'is_vendor', OLD.is_vendor, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'terms_days', OLD.terms_days, 'notes', OLD.notes, 'tax_exempt', OLD.tax_exempt, 'tax_rate_id', OLD.tax_rate_id, 'track_1099', OLD.track_1099, 'tax_id', CASE WHEN OLD.tax_id IS NULL THEN NULL ELSE '••' || substr(OLD.tax_id, -4) END),
    NULL);
END;
