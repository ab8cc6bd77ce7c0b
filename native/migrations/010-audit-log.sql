-- description: audit log
-- Every insert, update and delete on the audited tables is recorded by the triggers below,
-- with the values before and after as JSON. The log itself can't be changed or deleted.
CREATE TABLE audit_log (
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  user_name TEXT,
  table_name TEXT NOT NULL,
  row_id INTEGER,
  txn_id INTEGER,
  action TEXT NOT NULL CHECK (action IN ('insert', 'update', 'delete')),
  old_values TEXT,
  new_values TEXT
);

CREATE INDEX idx_audit_at ON audit_log (at);
CREATE INDEX idx_audit_txn ON audit_log (txn_id);
CREATE INDEX idx_audit_row ON audit_log (table_name, row_id);

CREATE TRIGGER audit_log_no_update BEFORE UPDATE ON audit_log
BEGIN
  SELECT RAISE(ABORT, 'The audit log cannot be changed.');
END;

CREATE TRIGGER audit_log_no_delete BEFORE DELETE ON audit_log
BEGIN
  SELECT RAISE(ABORT, 'The audit log cannot be deleted.');
END;

CREATE TRIGGER audit_transactions_insert AFTER INSERT ON transactions
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'transactions', NEW.id, NEW.id, 'insert',
    NULL,
    json_object('id', NEW.id, 'kind', NEW.kind, 'date', NEW.date, 'reference', NEW.reference, 'memo', NEW.memo, 'payee_id', NEW.payee_id, 'due_date', NEW.due_date));
END;

CREATE TRIGGER audit_transactions_update AFTER UPDATE ON transactions
WHEN json_object('id', OLD.id, 'kind', OLD.kind, 'date', OLD.date, 'reference', OLD.reference, 'memo', OLD.memo, 'payee_id', OLD.payee_id, 'due_date', OLD.due_date) IS NOT json_object('id', NEW.id, 'kind', NEW.kind, 'date', NEW.date, 'reference', NEW.reference, 'memo', NEW.memo, 'payee_id', NEW.payee_id, 'due_date', NEW.due_date)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'transactions', NEW.id, NEW.id, 'update',
    json_object('id', OLD.id, 'kind', OLD.kind, 'date', OLD.date, 'reference', OLD.reference, 'memo', OLD.memo, 'payee_id', OLD.payee_id, 'due_date', OLD.due_date),
    json_object('id', NEW.id, 'kind', NEW.kind, 'date', NEW.date, 'reference', NEW.reference, 'memo', NEW.memo, 'payee_id', NEW.payee_id, 'due_date', NEW.due_date));
END;

CREATE TRIGGER audit_transactions_delete AFTER DELETE ON transactions
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'transactions', OLD.id, OLD.id, 'delete',
    json_object('id', OLD.id, 'kind', OLD.kind, 'date', OLD.date, 'reference', OLD.reference, 'memo', OLD.memo, 'payee_id', OLD.payee_id, 'due_date', OLD.due_date),
    NULL);
END;

CREATE TRIGGER audit_splits_insert AFTER INSERT ON splits
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'splits', NEW.id, NEW.transaction_id, 'insert',
    NULL,
    json_object('id', NEW.id, 'transaction_id', NEW.transaction_id, 'account_id', NEW.account_id, 'amount', NEW.amount, 'memo', NEW.memo, 'quantity', NEW.quantity, 'unit_price', NEW.unit_price, 'taxable', NEW.taxable, 'tax_rate_id', NEW.tax_rate_id));
END;

CREATE TRIGGER audit_splits_update AFTER UPDATE ON splits
WHEN json_object('id', OLD.id, 'transaction_id', OLD.transaction_id, 'account_id', OLD.account_id, 'amount', OLD.amount, 'memo', OLD.memo, 'quantity', OLD.quantity, 'unit_price', OLD.unit_price, 'taxable', OLD.taxable, 'tax_rate_id', OLD.tax_rate_id) IS NOT json_object('id', NEW.id, 'transaction_id', NEW.transaction_id, 'account_id', NEW.account_id, 'amount', NEW.amount, 'memo', NEW.memo, 'quantity', NEW.quantity, 'unit_price', NEW.unit_price, 'taxable', NEW.taxable, 'tax_rate_id', NEW.tax_rate_id)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'splits', NEW.id, NEW.transaction_id, 'update',
    json_object('id', OLD.id, 'transaction_id', OLD.transaction_id, 'account_id', OLD.account_id, 'amount', OLD.amount, 'memo', OLD.memo, 'quantity', OLD.quantity, 'unit_price', OLD.unit_price, 'taxable', OLD.taxable, 'tax_rate_id', OLD.tax_rate_id),
    json_object('id', NEW.id, 'transaction_id', NEW.transaction_id, 'account_id', NEW.account_id, 'amount', NEW.amount, 'memo', NEW.memo, 'quantity', NEW.quantity, 'unit_price', NEW.unit_price, 'taxable', NEW.taxable, 'tax_rate_id', NEW.tax_rate_id));
END;

CREATE TRIGGER audit_splits_delete AFTER DELETE ON splits
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'splits', OLD.id, OLD.transaction_id, 'delete',
    json_object('id', OLD.id, 'transaction_id', OLD.transaction_id, 'account_id', OLD.account_id, 'amount', OLD.amount, 'memo', OLD.memo, 'quantity', OLD.quantity, 'unit_price', OLD.unit_price, 'taxable', OLD.taxable, 'tax_rate_id', OLD.tax_rate_id),
    NULL);
END;

CREATE TRIGGER audit_payment_applications_insert AFTER INSERT ON payment_applications
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payment_applications', NEW.invoice_id, NEW.payment_id, 'insert',
    NULL,
    json_object('payment_id', NEW.payment_id, 'invoice_id', NEW.invoice_id, 'amount', NEW.amount));
END;

CREATE TRIGGER audit_payment_applications_update AFTER UPDATE ON payment_applications
WHEN json_object('payment_id', OLD.payment_id, 'invoice_id', OLD.invoice_id, 'amount', OLD.amount) IS NOT json_object('payment_id', NEW.payment_id, 'invoice_id', NEW.invoice_id, 'amount', NEW.amount)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payment_applications', NEW.invoice_id, NEW.payment_id, 'update',
    json_object('payment_id', OLD.payment_id, 'invoice_id', OLD.invoice_id, 'amount', OLD.amount),
    json_object('payment_id', NEW.payment_id, 'invoice_id', NEW.invoice_id, 'amount', NEW.amount));
END;

CREATE TRIGGER audit_payment_applications_delete AFTER DELETE ON payment_applications
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payment_applications', OLD.invoice_id, OLD.payment_id, 'delete',
    json_object('payment_id', OLD.payment_id, 'invoice_id', OLD.invoice_id, 'amount', OLD.amount),
    NULL);
END;

CREATE TRIGGER audit_accounts_insert AFTER INSERT ON accounts
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'accounts', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'code', NEW.code, 'name', NEW.name, 'type', NEW.type, 'subtype', NEW.subtype, 'parent_id', NEW.parent_id, 'description', NEW.description, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_accounts_update AFTER UPDATE ON accounts
WHEN json_object('id', OLD.id, 'code', OLD.code, 'name', OLD.name, 'type', OLD.type, 'subtype', OLD.subtype, 'parent_id', OLD.parent_id, 'description', OLD.description, 'is_active', OLD.is_active) IS NOT json_object('id', NEW.id, 'code', NEW.code, 'name', NEW.name, 'type', NEW.type, 'subtype', NEW.subtype, 'parent_id', NEW.parent_id, 'description', NEW.description, 'is_active', NEW.is_active)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'accounts', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'code', OLD.code, 'name', OLD.name, 'type', OLD.type, 'subtype', OLD.subtype, 'parent_id', OLD.parent_id, 'description', OLD.description, 'is_active', OLD.is_active),
    json_object('id', NEW.id, 'code', NEW.code, 'name', NEW.name, 'type', NEW.type, 'subtype', NEW.subtype, 'parent_id', NEW.parent_id, 'description', NEW.description, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_accounts_delete AFTER DELETE ON accounts
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'accounts', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'code', OLD.code, 'name', OLD.name, 'type', OLD.type, 'subtype', OLD.subtype, 'parent_id', OLD.parent_id, 'description', OLD.description, 'is_active', OLD.is_active),
    NULL);
END;

CREATE TRIGGER audit_payees_insert AFTER INSERT ON payees
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payees', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'name', NEW.name, 'is_active', NEW.is_active, 'default_account_id', NEW.default_account_id, 'is_customer', NEW.is_customer, 'is_vendor', NEW.is_vendor, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'terms_days', NEW.terms_days, 'notes', NEW.notes, 'tax_exempt', NEW.tax_exempt, 'tax_rate_id', NEW.tax_rate_id));
END;

CREATE TRIGGER audit_payees_update AFTER UPDATE ON payees
WHEN json_object('id', OLD.id, 'name', OLD.name, 'is_active', OLD.is_active, 'default_account_id', OLD.default_account_id, 'is_customer', OLD.is_customer, 'is_vendor', OLD.is_vendor, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'terms_days', OLD.terms_days, 'notes', OLD.notes, 'tax_exempt', OLD.tax_exempt, 'tax_rate_id', OLD.tax_rate_id) IS NOT json_object('id', NEW.id, 'name', NEW.name, 'is_active', NEW.is_active, 'default_account_id', NEW.default_account_id, 'is_customer', NEW.is_customer, 'is_vendor', NEW.is_vendor, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'terms_days', NEW.terms_days, 'notes', NEW.notes, 'tax_exempt', NEW.tax_exempt, 'tax_rate_id', NEW.tax_rate_id)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payees', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'name', OLD.name, 'is_active', OLD.is_active, 'default_account_id', OLD.default_account_id, 'is_customer', OLD.is_customer, 'is_vendor', OLD.is_vendor, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'terms_days', OLD.terms_days, 'notes', OLD.notes, 'tax_exempt', OLD.tax_exempt, 'tax_rate_id', OLD.tax_rate_id),
    json_object('id', NEW.id, 'name', NEW.name, 'is_active', NEW.is_active, 'default_account_id', NEW.default_account_id, 'is_customer', NEW.is_customer, 'is_vendor', NEW.is_vendor, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'terms_days', NEW.terms_days, 'notes', NEW.notes, 'tax_exempt', NEW.tax_exempt, 'tax_rate_id', NEW.tax_rate_id));
END;

CREATE TRIGGER audit_payees_delete AFTER DELETE ON payees
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payees', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'name', OLD.name, 'is_active', OLD.is_active, 'default_account_id', OLD.default_account_id, 'is_customer', OLD.is_customer, 'is_vendor', OLD.is_vendor, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'terms_days', OLD.terms_days, 'notes', OLD.notes, 'tax_exempt', OLD.tax_exempt, 'tax_rate_id', OLD.tax_rate_id),
    NULL);
END;

CREATE TRIGGER audit_tax_rates_insert AFTER INSERT ON tax_rates
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'tax_rates', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'name', NEW.name, 'rate_ppm', NEW.rate_ppm, 'account_id', NEW.account_id, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_tax_rates_update AFTER UPDATE ON tax_rates
WHEN json_object('id', OLD.id, 'name', OLD.name, 'rate_ppm', OLD.rate_ppm, 'account_id', OLD.account_id, 'is_active', OLD.is_active) IS NOT json_object('id', NEW.id, 'name', NEW.name, 'rate_ppm', NEW.rate_ppm, 'account_id', NEW.account_id, 'is_active', NEW.is_active)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'tax_rates', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'name', OLD.name, 'rate_ppm', OLD.rate_ppm, 'account_id', OLD.account_id, 'is_active', OLD.is_active),
    json_object('id', NEW.id, 'name', NEW.name, 'rate_ppm', NEW.rate_ppm, 'account_id', NEW.account_id, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_tax_rates_delete AFTER DELETE ON tax_rates
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'tax_rates', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'name', OLD.name, 'rate_ppm', OLD.rate_ppm, 'account_id', OLD.account_id, 'is_active', OLD.is_active),
    NULL);
END;

CREATE TRIGGER audit_company_insert AFTER INSERT ON company
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'company', NEW.id, NULL, 'insert',
    NULL,
    json_object('name', NEW.name, 'user_name', NEW.user_name, 'address', NEW.address, 'email', NEW.email, 'phone', NEW.phone));
END;

CREATE TRIGGER audit_company_update AFTER UPDATE ON company
WHEN json_object('name', OLD.name, 'user_name', OLD.user_name, 'address', OLD.address, 'email', OLD.email, 'phone', OLD.phone) IS NOT json_object('name', NEW.name, 'user_name', NEW.user_name, 'address', NEW.address, 'email', NEW.email, 'phone', NEW.phone)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'company', NEW.id, NULL, 'update',
    json_object('name', OLD.name, 'user_name', OLD.user_name, 'address', OLD.address, 'email', OLD.email, 'phone', OLD.phone),
    json_object('name', NEW.name, 'user_name', NEW.user_name, 'address', NEW.address, 'email', NEW.email, 'phone', NEW.phone));
END;

CREATE TRIGGER audit_company_delete AFTER DELETE ON company
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'company', OLD.id, NULL, 'delete',
    json_object('name', OLD.name, 'user_name', OLD.user_name, 'address', OLD.address, 'email', OLD.email, 'phone', OLD.phone),
    NULL);
END;

CREATE TRIGGER audit_settings_insert AFTER INSERT ON settings
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'settings', NULL, NULL, 'insert',
    NULL,
    json_object('key', NEW.key, 'value', NEW.value));
END;

CREATE TRIGGER audit_settings_update AFTER UPDATE ON settings
WHEN json_object('key', OLD.key, 'value', OLD.value) IS NOT json_object('key', NEW.key, 'value', NEW.value)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'settings', NULL, NULL, 'update',
    json_object('key', OLD.key, 'value', OLD.value),
    json_object('key', NEW.key, 'value', NEW.value));
END;

CREATE TRIGGER audit_settings_delete AFTER DELETE ON settings
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'settings', NULL, NULL, 'delete',
    json_object('key', OLD.key, 'value', OLD.value),
    NULL);
END;
