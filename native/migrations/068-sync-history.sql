-- description: sync history
-- 1 while sync puts this computer's unsent changes back on top of others' changes: the
-- audit triggers record nothing then.
ALTER TABLE sync_state ADD COLUMN replaying INTEGER NOT NULL DEFAULT 0;
-- While a change from another computer is applied: the time it was made there, which the
-- audit triggers use instead of the current time.
ALTER TABLE sync_state ADD COLUMN audit_at TEXT;

DROP TRIGGER audit_transactions_insert;
DROP TRIGGER audit_transactions_update;
DROP TRIGGER audit_transactions_delete;

CREATE TRIGGER audit_transactions_insert AFTER INSERT ON transactions
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'transactions', NEW.id, NEW.id, 'insert',
    NULL,
    json_object('id', NEW.id, 'kind', NEW.kind, 'date', NEW.date, 'reference', NEW.reference, 'memo', NEW.memo, 'payee_id', NEW.payee_id, 'due_date', NEW.due_date));
END;

CREATE TRIGGER audit_transactions_update AFTER UPDATE ON transactions
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'kind', OLD.kind, 'date', OLD.date, 'reference', OLD.reference, 'memo', OLD.memo, 'payee_id', OLD.payee_id, 'due_date', OLD.due_date, 'voided_at', OLD.voided_at, 'void_reason', OLD.void_reason) IS NOT json_object('id', NEW.id, 'kind', NEW.kind, 'date', NEW.date, 'reference', NEW.reference, 'memo', NEW.memo, 'payee_id', NEW.payee_id, 'due_date', NEW.due_date, 'voided_at', NEW.voided_at, 'void_reason', NEW.void_reason)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'transactions', NEW.id, NEW.id, 'update',
    json_object('id', OLD.id, 'kind', OLD.kind, 'date', OLD.date, 'reference', OLD.reference, 'memo', OLD.memo, 'payee_id', OLD.payee_id, 'due_date', OLD.due_date, 'voided_at', OLD.voided_at, 'void_reason', OLD.void_reason),
    json_object('id', NEW.id, 'kind', NEW.kind, 'date', NEW.date, 'reference', NEW.reference, 'memo', NEW.memo, 'payee_id', NEW.payee_id, 'due_date', NEW.due_date, 'voided_at', NEW.voided_at, 'void_reason', NEW.void_reason));
END;

CREATE TRIGGER audit_transactions_delete AFTER DELETE ON transactions
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'transactions', OLD.id, OLD.id, 'delete',
    json_object('id', OLD.id, 'kind', OLD.kind, 'date', OLD.date, 'reference', OLD.reference, 'memo', OLD.memo, 'payee_id', OLD.payee_id, 'due_date', OLD.due_date),
    NULL);
END;

DROP TRIGGER audit_splits_insert;
DROP TRIGGER audit_splits_update;
DROP TRIGGER audit_splits_delete;

CREATE TRIGGER audit_splits_insert AFTER INSERT ON splits
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'splits', NEW.id, NEW.transaction_id, 'insert',
    NULL,
    json_object('id', NEW.id, 'transaction_id', NEW.transaction_id, 'account_id', NEW.account_id, 'amount', NEW.amount, 'memo', NEW.memo, 'quantity', NEW.quantity, 'unit_price', NEW.unit_price, 'taxable', NEW.taxable, 'tax_rate_id', NEW.tax_rate_id, 'product_id', NEW.product_id, 'project_id', NEW.project_id, 'track1_id', NEW.track1_id, 'track2_id', NEW.track2_id, 'billable_customer_id', NEW.billable_customer_id, 'billed_invoice_id', NEW.billed_invoice_id));
END;

CREATE TRIGGER audit_splits_update AFTER UPDATE ON splits
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'transaction_id', OLD.transaction_id, 'account_id', OLD.account_id, 'amount', OLD.amount, 'memo', OLD.memo, 'quantity', OLD.quantity, 'unit_price', OLD.unit_price, 'taxable', OLD.taxable, 'tax_rate_id', OLD.tax_rate_id, 'product_id', OLD.product_id, 'project_id', OLD.project_id, 'track1_id', OLD.track1_id, 'track2_id', OLD.track2_id, 'billable_customer_id', OLD.billable_customer_id, 'billed_invoice_id', OLD.billed_invoice_id) IS NOT json_object('id', NEW.id, 'transaction_id', NEW.transaction_id, 'account_id', NEW.account_id, 'amount', NEW.amount, 'memo', NEW.memo, 'quantity', NEW.quantity, 'unit_price', NEW.unit_price, 'taxable', NEW.taxable, 'tax_rate_id', NEW.tax_rate_id, 'product_id', NEW.product_id, 'project_id', NEW.project_id, 'track1_id', NEW.track1_id, 'track2_id', NEW.track2_id, 'billable_customer_id', NEW.billable_customer_id, 'billed_invoice_id', NEW.billed_invoice_id)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'splits', NEW.id, NEW.transaction_id, 'update',
    json_object('id', OLD.id, 'transaction_id', OLD.transaction_id, 'account_id', OLD.account_id, 'amount', OLD.amount, 'memo', OLD.memo, 'quantity', OLD.quantity, 'unit_price', OLD.unit_price, 'taxable', OLD.taxable, 'tax_rate_id', OLD.tax_rate_id, 'product_id', OLD.product_id, 'project_id', OLD.project_id, 'track1_id', OLD.track1_id, 'track2_id', OLD.track2_id, 'billable_customer_id', OLD.billable_customer_id, 'billed_invoice_id', OLD.billed_invoice_id),
    json_object('id', NEW.id, 'transaction_id', NEW.transaction_id, 'account_id', NEW.account_id, 'amount', NEW.amount, 'memo', NEW.memo, 'quantity', NEW.quantity, 'unit_price', NEW.unit_price, 'taxable', NEW.taxable, 'tax_rate_id', NEW.tax_rate_id, 'product_id', NEW.product_id, 'project_id', NEW.project_id, 'track1_id', NEW.track1_id, 'track2_id', NEW.track2_id, 'billable_customer_id', NEW.billable_customer_id, 'billed_invoice_id', NEW.billed_invoice_id));
END;

CREATE TRIGGER audit_splits_delete AFTER DELETE ON splits
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'splits', OLD.id, OLD.transaction_id, 'delete',
    json_object('id', OLD.id, 'transaction_id', OLD.transaction_id, 'account_id', OLD.account_id, 'amount', OLD.amount, 'memo', OLD.memo, 'quantity', OLD.quantity, 'unit_price', OLD.unit_price, 'taxable', OLD.taxable, 'tax_rate_id', OLD.tax_rate_id, 'product_id', OLD.product_id, 'project_id', OLD.project_id, 'track1_id', OLD.track1_id, 'track2_id', OLD.track2_id, 'billable_customer_id', OLD.billable_customer_id, 'billed_invoice_id', OLD.billed_invoice_id),
    NULL);
END;

DROP TRIGGER audit_payment_applications_insert;
DROP TRIGGER audit_payment_applications_update;
DROP TRIGGER audit_payment_applications_delete;

CREATE TRIGGER audit_payment_applications_insert AFTER INSERT ON payment_applications
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payment_applications', NEW.invoice_id, NEW.payment_id, 'insert',
    NULL,
    json_object('payment_id', NEW.payment_id, 'invoice_id', NEW.invoice_id, 'amount', NEW.amount));
END;

CREATE TRIGGER audit_payment_applications_update AFTER UPDATE ON payment_applications
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('payment_id', OLD.payment_id, 'invoice_id', OLD.invoice_id, 'amount', OLD.amount) IS NOT json_object('payment_id', NEW.payment_id, 'invoice_id', NEW.invoice_id, 'amount', NEW.amount)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payment_applications', NEW.invoice_id, NEW.payment_id, 'update',
    json_object('payment_id', OLD.payment_id, 'invoice_id', OLD.invoice_id, 'amount', OLD.amount),
    json_object('payment_id', NEW.payment_id, 'invoice_id', NEW.invoice_id, 'amount', NEW.amount));
END;

CREATE TRIGGER audit_payment_applications_delete AFTER DELETE ON payment_applications
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payment_applications', OLD.invoice_id, OLD.payment_id, 'delete',
    json_object('payment_id', OLD.payment_id, 'invoice_id', OLD.invoice_id, 'amount', OLD.amount),
    NULL);
END;

DROP TRIGGER audit_accounts_insert;
DROP TRIGGER audit_accounts_update;
DROP TRIGGER audit_accounts_delete;

CREATE TRIGGER audit_accounts_insert AFTER INSERT ON accounts
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'accounts', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'code', NEW.code, 'name', NEW.name, 'type', NEW.type, 'subtype', NEW.subtype, 'parent_id', NEW.parent_id, 'description', NEW.description, 'is_active', NEW.is_active, 'institution', NEW.institution, 'account_last4', NEW.account_last4, 'credit_limit', NEW.credit_limit, 'cost_of_sales', NEW.cost_of_sales, 'detail', NEW.detail, 'opened_on', NEW.opened_on));
END;

CREATE TRIGGER audit_accounts_update AFTER UPDATE ON accounts
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'code', OLD.code, 'name', OLD.name, 'type', OLD.type, 'subtype', OLD.subtype, 'parent_id', OLD.parent_id, 'description', OLD.description, 'is_active', OLD.is_active, 'institution', OLD.institution, 'account_last4', OLD.account_last4, 'credit_limit', OLD.credit_limit, 'cost_of_sales', OLD.cost_of_sales, 'detail', OLD.detail, 'opened_on', OLD.opened_on) IS NOT json_object('id', NEW.id, 'code', NEW.code, 'name', NEW.name, 'type', NEW.type, 'subtype', NEW.subtype, 'parent_id', NEW.parent_id, 'description', NEW.description, 'is_active', NEW.is_active, 'institution', NEW.institution, 'account_last4', NEW.account_last4, 'credit_limit', NEW.credit_limit, 'cost_of_sales', NEW.cost_of_sales, 'detail', NEW.detail, 'opened_on', NEW.opened_on)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'accounts', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'code', OLD.code, 'name', OLD.name, 'type', OLD.type, 'subtype', OLD.subtype, 'parent_id', OLD.parent_id, 'description', OLD.description, 'is_active', OLD.is_active, 'institution', OLD.institution, 'account_last4', OLD.account_last4, 'credit_limit', OLD.credit_limit, 'cost_of_sales', OLD.cost_of_sales, 'detail', OLD.detail, 'opened_on', OLD.opened_on),
    json_object('id', NEW.id, 'code', NEW.code, 'name', NEW.name, 'type', NEW.type, 'subtype', NEW.subtype, 'parent_id', NEW.parent_id, 'description', NEW.description, 'is_active', NEW.is_active, 'institution', NEW.institution, 'account_last4', NEW.account_last4, 'credit_limit', NEW.credit_limit, 'cost_of_sales', NEW.cost_of_sales, 'detail', NEW.detail, 'opened_on', NEW.opened_on));
END;

CREATE TRIGGER audit_accounts_delete AFTER DELETE ON accounts
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'accounts', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'code', OLD.code, 'name', OLD.name, 'type', OLD.type, 'subtype', OLD.subtype, 'parent_id', OLD.parent_id, 'description', OLD.description, 'is_active', OLD.is_active, 'institution', OLD.institution, 'account_last4', OLD.account_last4, 'credit_limit', OLD.credit_limit, 'cost_of_sales', OLD.cost_of_sales, 'detail', OLD.detail, 'opened_on', OLD.opened_on),
    NULL);
END;

DROP TRIGGER audit_payees_insert;
DROP TRIGGER audit_payees_update;
DROP TRIGGER audit_payees_delete;

CREATE TRIGGER audit_payees_insert AFTER INSERT ON payees
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payees', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'name', NEW.name, 'is_active', NEW.is_active, 'default_account_id', NEW.default_account_id, 'is_customer', NEW.is_customer, 'is_vendor', NEW.is_vendor, 'is_employee', NEW.is_employee, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'terms_days', NEW.terms_days, 'notes', NEW.notes, 'tax_exempt', NEW.tax_exempt, 'tax_rate_id', NEW.tax_rate_id, 'track_1099', NEW.track_1099, 'company_name', NEW.company_name, 'contact_name', NEW.contact_name, 'mobile', NEW.mobile, 'fax', NEW.fax, 'other_phone', NEW.other_phone, 'website', NEW.website, 'cc_email', NEW.cc_email, 'check_name', NEW.check_name, 'ship_address', NEW.ship_address, 'account_number', NEW.account_number, 'credit_limit', NEW.credit_limit, 'bank_routing', NEW.bank_routing, 'bank_type', NEW.bank_type, 'custom_fields', NEW.custom_fields, 'tax_id', CASE WHEN NEW.tax_id IS NULL THEN NULL ELSE '••' || substr(NEW.tax_id, -4) END, 'bank_account', CASE WHEN NEW.bank_account IS NULL THEN NULL ELSE '••' || substr(NEW.bank_account, -4) END));
END;

CREATE TRIGGER audit_payees_update AFTER UPDATE ON payees
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'name', OLD.name, 'is_active', OLD.is_active, 'default_account_id', OLD.default_account_id, 'is_customer', OLD.is_customer, 'is_vendor', OLD.is_vendor, 'is_employee', OLD.is_employee, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'terms_days', OLD.terms_days, 'notes', OLD.notes, 'tax_exempt', OLD.tax_exempt, 'tax_rate_id', OLD.tax_rate_id, 'track_1099', OLD.track_1099, 'company_name', OLD.company_name, 'contact_name', OLD.contact_name, 'mobile', OLD.mobile, 'fax', OLD.fax, 'other_phone', OLD.other_phone, 'website', OLD.website, 'cc_email', OLD.cc_email, 'check_name', OLD.check_name, 'ship_address', OLD.ship_address, 'account_number', OLD.account_number, 'credit_limit', OLD.credit_limit, 'bank_routing', OLD.bank_routing, 'bank_type', OLD.bank_type, 'custom_fields', OLD.custom_fields, 'tax_id', OLD.tax_id, 'bank_account', OLD.bank_account) IS NOT json_object('id', NEW.id, 'name', NEW.name, 'is_active', NEW.is_active, 'default_account_id', NEW.default_account_id, 'is_customer', NEW.is_customer, 'is_vendor', NEW.is_vendor, 'is_employee', NEW.is_employee, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'terms_days', NEW.terms_days, 'notes', NEW.notes, 'tax_exempt', NEW.tax_exempt, 'tax_rate_id', NEW.tax_rate_id, 'track_1099', NEW.track_1099, 'company_name', NEW.company_name, 'contact_name', NEW.contact_name, 'mobile', NEW.mobile, 'fax', NEW.fax, 'other_phone', NEW.other_phone, 'website', NEW.website, 'cc_email', NEW.cc_email, 'check_name', NEW.check_name, 'ship_address', NEW.ship_address, 'account_number', NEW.account_number, 'credit_limit', NEW.credit_limit, 'bank_routing', NEW.bank_routing, 'bank_type', NEW.bank_type, 'custom_fields', NEW.custom_fields, 'tax_id', NEW.tax_id, 'bank_account', NEW.bank_account)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payees', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'name', OLD.name, 'is_active', OLD.is_active, 'default_account_id', OLD.default_account_id, 'is_customer', OLD.is_customer, 'is_vendor', OLD.is_vendor, 'is_employee', OLD.is_employee, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'terms_days', OLD.terms_days, 'notes', OLD.notes, 'tax_exempt', OLD.tax_exempt, 'tax_rate_id', OLD.tax_rate_id, 'track_1099', OLD.track_1099, 'company_name', OLD.company_name, 'contact_name', OLD.contact_name, 'mobile', OLD.mobile, 'fax', OLD.fax, 'other_phone', OLD.other_phone, 'website', OLD.website, 'cc_email', OLD.cc_email, 'check_name', OLD.check_name, 'ship_address', OLD.ship_address, 'account_number', OLD.account_number, 'credit_limit', OLD.credit_limit, 'bank_routing', OLD.bank_routing, 'bank_type', OLD.bank_type, 'custom_fields', OLD.custom_fields, 'tax_id', CASE WHEN OLD.tax_id IS NULL THEN NULL ELSE '••' || substr(OLD.tax_id, -4) END, 'bank_account', CASE WHEN OLD.bank_account IS NULL THEN NULL ELSE '••' || substr(OLD.bank_account, -4) END),
    json_object('id', NEW.id, 'name', NEW.name, 'is_active', NEW.is_active, 'default_account_id', NEW.default_account_id, 'is_customer', NEW.is_customer, 'is_vendor', NEW.is_vendor, 'is_employee', NEW.is_employee, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'terms_days', NEW.terms_days, 'notes', NEW.notes, 'tax_exempt', NEW.tax_exempt, 'tax_rate_id', NEW.tax_rate_id, 'track_1099', NEW.track_1099, 'company_name', NEW.company_name, 'contact_name', NEW.contact_name, 'mobile', NEW.mobile, 'fax', NEW.fax, 'other_phone', NEW.other_phone, 'website', NEW.website, 'cc_email', NEW.cc_email, 'check_name', NEW.check_name, 'ship_address', NEW.ship_address, 'account_number', NEW.account_number, 'credit_limit', NEW.credit_limit, 'bank_routing', NEW.bank_routing, 'bank_type', NEW.bank_type, 'custom_fields', NEW.custom_fields, 'tax_id', CASE WHEN NEW.tax_id IS NULL THEN NULL ELSE '••' || substr(NEW.tax_id, -4) END, 'bank_account', CASE WHEN NEW.bank_account IS NULL THEN NULL ELSE '••' || substr(NEW.bank_account, -4) END));
END;

CREATE TRIGGER audit_payees_delete AFTER DELETE ON payees
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payees', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'name', OLD.name, 'is_active', OLD.is_active, 'default_account_id', OLD.default_account_id, 'is_customer', OLD.is_customer, 'is_vendor', OLD.is_vendor, 'is_employee', OLD.is_employee, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'terms_days', OLD.terms_days, 'notes', OLD.notes, 'tax_exempt', OLD.tax_exempt, 'tax_rate_id', OLD.tax_rate_id, 'track_1099', OLD.track_1099, 'company_name', OLD.company_name, 'contact_name', OLD.contact_name, 'mobile', OLD.mobile, 'fax', OLD.fax, 'other_phone', OLD.other_phone, 'website', OLD.website, 'cc_email', OLD.cc_email, 'check_name', OLD.check_name, 'ship_address', OLD.ship_address, 'account_number', OLD.account_number, 'credit_limit', OLD.credit_limit, 'bank_routing', OLD.bank_routing, 'bank_type', OLD.bank_type, 'custom_fields', OLD.custom_fields, 'tax_id', CASE WHEN OLD.tax_id IS NULL THEN NULL ELSE '••' || substr(OLD.tax_id, -4) END, 'bank_account', CASE WHEN OLD.bank_account IS NULL THEN NULL ELSE '••' || substr(OLD.bank_account, -4) END),
    NULL);
END;

DROP TRIGGER audit_tax_rates_insert;
DROP TRIGGER audit_tax_rates_update;
DROP TRIGGER audit_tax_rates_delete;

CREATE TRIGGER audit_tax_rates_insert AFTER INSERT ON tax_rates
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'tax_rates', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'name', NEW.name, 'rate_ppm', NEW.rate_ppm, 'account_id', NEW.account_id, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_tax_rates_update AFTER UPDATE ON tax_rates
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'name', OLD.name, 'rate_ppm', OLD.rate_ppm, 'account_id', OLD.account_id, 'is_active', OLD.is_active) IS NOT json_object('id', NEW.id, 'name', NEW.name, 'rate_ppm', NEW.rate_ppm, 'account_id', NEW.account_id, 'is_active', NEW.is_active)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'tax_rates', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'name', OLD.name, 'rate_ppm', OLD.rate_ppm, 'account_id', OLD.account_id, 'is_active', OLD.is_active),
    json_object('id', NEW.id, 'name', NEW.name, 'rate_ppm', NEW.rate_ppm, 'account_id', NEW.account_id, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_tax_rates_delete AFTER DELETE ON tax_rates
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'tax_rates', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'name', OLD.name, 'rate_ppm', OLD.rate_ppm, 'account_id', OLD.account_id, 'is_active', OLD.is_active),
    NULL);
END;

DROP TRIGGER audit_company_insert;
DROP TRIGGER audit_company_update;
DROP TRIGGER audit_company_delete;

CREATE TRIGGER audit_company_insert AFTER INSERT ON company
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'company', NEW.id, NULL, 'insert',
    NULL,
    json_object('name', NEW.name, 'user_name', NEW.user_name, 'address', NEW.address, 'email', NEW.email, 'phone', NEW.phone));
END;

CREATE TRIGGER audit_company_update AFTER UPDATE ON company
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('name', OLD.name, 'address', OLD.address, 'email', OLD.email, 'phone', OLD.phone) IS NOT json_object('name', NEW.name, 'address', NEW.address, 'email', NEW.email, 'phone', NEW.phone)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'company', NEW.id, NULL, 'update',
    json_object('name', OLD.name, 'address', OLD.address, 'email', OLD.email, 'phone', OLD.phone),
    json_object('name', NEW.name, 'address', NEW.address, 'email', NEW.email, 'phone', NEW.phone));
END;

CREATE TRIGGER audit_company_delete AFTER DELETE ON company
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'company', OLD.id, NULL, 'delete',
    json_object('name', OLD.name, 'user_name', OLD.user_name, 'address', OLD.address, 'email', OLD.email, 'phone', OLD.phone),
    NULL);
END;

DROP TRIGGER audit_settings_insert;
DROP TRIGGER audit_settings_update;
DROP TRIGGER audit_settings_delete;

CREATE TRIGGER audit_settings_insert AFTER INSERT ON settings
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'settings', NULL, NULL, 'insert',
    NULL,
    json_object('key', NEW.key, 'value', NEW.value));
END;

CREATE TRIGGER audit_settings_update AFTER UPDATE ON settings
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('key', OLD.key, 'value', OLD.value) IS NOT json_object('key', NEW.key, 'value', NEW.value)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'settings', NULL, NULL, 'update',
    json_object('key', OLD.key, 'value', OLD.value),
    json_object('key', NEW.key, 'value', NEW.value));
END;

CREATE TRIGGER audit_settings_delete AFTER DELETE ON settings
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'settings', NULL, NULL, 'delete',
    json_object('key', OLD.key, 'value', OLD.value),
    NULL);
END;

DROP TRIGGER audit_reconciliations_insert;
DROP TRIGGER audit_reconciliations_delete;

CREATE TRIGGER audit_reconciliations_insert AFTER INSERT ON reconciliations
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'reconciliations', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'account_id', NEW.account_id, 'statement_date', NEW.statement_date, 'statement_balance', NEW.statement_balance));
END;

CREATE TRIGGER audit_reconciliations_delete AFTER DELETE ON reconciliations
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'reconciliations', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'account_id', OLD.account_id, 'statement_date', OLD.statement_date, 'statement_balance', OLD.statement_balance),
    NULL);
END;

DROP TRIGGER audit_bank_rules_insert;
DROP TRIGGER audit_bank_rules_update;
DROP TRIGGER audit_bank_rules_delete;

CREATE TRIGGER audit_bank_rules_insert AFTER INSERT ON bank_rules
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'bank_rules', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'name', NEW.name, 'position', NEW.position, 'account_id', NEW.account_id, 'direction', NEW.direction, 'match_type', NEW.match_type, 'match_text', NEW.match_text, 'amount_min', NEW.amount_min, 'amount_max', NEW.amount_max, 'payee_id', NEW.payee_id, 'category_id', NEW.category_id, 'memo', NEW.memo, 'auto_add', NEW.auto_add, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_bank_rules_update AFTER UPDATE ON bank_rules
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'name', OLD.name, 'position', OLD.position, 'account_id', OLD.account_id, 'direction', OLD.direction, 'match_type', OLD.match_type, 'match_text', OLD.match_text, 'amount_min', OLD.amount_min, 'amount_max', OLD.amount_max, 'payee_id', OLD.payee_id, 'category_id', OLD.category_id, 'memo', OLD.memo, 'auto_add', OLD.auto_add, 'is_active', OLD.is_active) IS NOT json_object('id', NEW.id, 'name', NEW.name, 'position', NEW.position, 'account_id', NEW.account_id, 'direction', NEW.direction, 'match_type', NEW.match_type, 'match_text', NEW.match_text, 'amount_min', NEW.amount_min, 'amount_max', NEW.amount_max, 'payee_id', NEW.payee_id, 'category_id', NEW.category_id, 'memo', NEW.memo, 'auto_add', NEW.auto_add, 'is_active', NEW.is_active)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'bank_rules', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'name', OLD.name, 'position', OLD.position, 'account_id', OLD.account_id, 'direction', OLD.direction, 'match_type', OLD.match_type, 'match_text', OLD.match_text, 'amount_min', OLD.amount_min, 'amount_max', OLD.amount_max, 'payee_id', OLD.payee_id, 'category_id', OLD.category_id, 'memo', OLD.memo, 'auto_add', OLD.auto_add, 'is_active', OLD.is_active),
    json_object('id', NEW.id, 'name', NEW.name, 'position', NEW.position, 'account_id', NEW.account_id, 'direction', NEW.direction, 'match_type', NEW.match_type, 'match_text', NEW.match_text, 'amount_min', NEW.amount_min, 'amount_max', NEW.amount_max, 'payee_id', NEW.payee_id, 'category_id', NEW.category_id, 'memo', NEW.memo, 'auto_add', NEW.auto_add, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_bank_rules_delete AFTER DELETE ON bank_rules
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'bank_rules', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'name', OLD.name, 'position', OLD.position, 'account_id', OLD.account_id, 'direction', OLD.direction, 'match_type', OLD.match_type, 'match_text', OLD.match_text, 'amount_min', OLD.amount_min, 'amount_max', OLD.amount_max, 'payee_id', OLD.payee_id, 'category_id', OLD.category_id, 'memo', OLD.memo, 'auto_add', OLD.auto_add, 'is_active', OLD.is_active),
    NULL);
END;

DROP TRIGGER audit_attachments_insert;
DROP TRIGGER audit_attachments_delete;

CREATE TRIGGER audit_attachments_insert AFTER INSERT ON attachments
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'attachments', NEW.id, NEW.transaction_id, 'insert',
    NULL,
    json_object('id', NEW.id, 'transaction_id', NEW.transaction_id, 'file_name', NEW.file_name, 'size', NEW.size));
END;

CREATE TRIGGER audit_attachments_delete AFTER DELETE ON attachments
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'attachments', OLD.id, OLD.transaction_id, 'delete',
    json_object('id', OLD.id, 'transaction_id', OLD.transaction_id, 'file_name', OLD.file_name, 'size', OLD.size),
    NULL);
END;

DROP TRIGGER audit_scheduled_payments_insert;
DROP TRIGGER audit_scheduled_payments_update;
DROP TRIGGER audit_scheduled_payments_delete;

CREATE TRIGGER audit_scheduled_payments_insert AFTER INSERT ON scheduled_payments
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'scheduled_payments', NEW.id, NEW.bill_id, 'insert',
    NULL,
    json_object('id', NEW.id, 'bill_id', NEW.bill_id, 'pay_from_account_id', NEW.pay_from_account_id, 'pay_date', NEW.pay_date, 'amount', NEW.amount, 'method', NEW.method, 'memo', NEW.memo, 'payment_id', NEW.payment_id, 'group_id', NEW.group_id));
END;

CREATE TRIGGER audit_scheduled_payments_update AFTER UPDATE ON scheduled_payments
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('pay_from_account_id', OLD.pay_from_account_id, 'pay_date', OLD.pay_date, 'amount', OLD.amount, 'method', OLD.method, 'memo', OLD.memo, 'payment_id', OLD.payment_id, 'group_id', OLD.group_id) IS NOT json_object('pay_from_account_id', NEW.pay_from_account_id, 'pay_date', NEW.pay_date, 'amount', NEW.amount, 'method', NEW.method, 'memo', NEW.memo, 'payment_id', NEW.payment_id, 'group_id', NEW.group_id)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'scheduled_payments', NEW.id, NEW.bill_id, 'update',
    json_object('id', OLD.id, 'bill_id', OLD.bill_id, 'pay_from_account_id', OLD.pay_from_account_id, 'pay_date', OLD.pay_date, 'amount', OLD.amount, 'method', OLD.method, 'memo', OLD.memo, 'payment_id', OLD.payment_id, 'group_id', OLD.group_id),
    json_object('id', NEW.id, 'bill_id', NEW.bill_id, 'pay_from_account_id', NEW.pay_from_account_id, 'pay_date', NEW.pay_date, 'amount', NEW.amount, 'method', NEW.method, 'memo', NEW.memo, 'payment_id', NEW.payment_id, 'group_id', NEW.group_id));
END;

CREATE TRIGGER audit_scheduled_payments_delete AFTER DELETE ON scheduled_payments
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'scheduled_payments', OLD.id, OLD.bill_id, 'delete',
    json_object('id', OLD.id, 'bill_id', OLD.bill_id, 'pay_from_account_id', OLD.pay_from_account_id, 'pay_date', OLD.pay_date, 'amount', OLD.amount, 'method', OLD.method, 'memo', OLD.memo, 'payment_id', OLD.payment_id, 'group_id', OLD.group_id),
    NULL);
END;

DROP TRIGGER audit_products_insert;
DROP TRIGGER audit_products_update;
DROP TRIGGER audit_products_delete;

CREATE TRIGGER audit_products_insert AFTER INSERT ON products
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'products', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'name', NEW.name, 'category', NEW.category, 'description', NEW.description, 'price', NEW.price, 'cost', NEW.cost, 'no_material_cost', NEW.no_material_cost, 'cost_account_id', NEW.cost_account_id, 'income_account_id', NEW.income_account_id, 'taxable', NEW.taxable, 'tax_code', NEW.tax_code, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_products_update AFTER UPDATE ON products
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'name', OLD.name, 'category', OLD.category, 'description', OLD.description, 'price', OLD.price, 'cost', OLD.cost, 'no_material_cost', OLD.no_material_cost, 'cost_account_id', OLD.cost_account_id, 'income_account_id', OLD.income_account_id, 'taxable', OLD.taxable, 'tax_code', OLD.tax_code, 'is_active', OLD.is_active) IS NOT json_object('id', NEW.id, 'name', NEW.name, 'category', NEW.category, 'description', NEW.description, 'price', NEW.price, 'cost', NEW.cost, 'no_material_cost', NEW.no_material_cost, 'cost_account_id', NEW.cost_account_id, 'income_account_id', NEW.income_account_id, 'taxable', NEW.taxable, 'tax_code', NEW.tax_code, 'is_active', NEW.is_active)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'products', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'name', OLD.name, 'category', OLD.category, 'description', OLD.description, 'price', OLD.price, 'cost', OLD.cost, 'no_material_cost', OLD.no_material_cost, 'cost_account_id', OLD.cost_account_id, 'income_account_id', OLD.income_account_id, 'taxable', OLD.taxable, 'tax_code', OLD.tax_code, 'is_active', OLD.is_active),
    json_object('id', NEW.id, 'name', NEW.name, 'category', NEW.category, 'description', NEW.description, 'price', NEW.price, 'cost', NEW.cost, 'no_material_cost', NEW.no_material_cost, 'cost_account_id', NEW.cost_account_id, 'income_account_id', NEW.income_account_id, 'taxable', NEW.taxable, 'tax_code', NEW.tax_code, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_products_delete AFTER DELETE ON products
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'products', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'name', OLD.name, 'category', OLD.category, 'description', OLD.description, 'price', OLD.price, 'cost', OLD.cost, 'no_material_cost', OLD.no_material_cost, 'cost_account_id', OLD.cost_account_id, 'income_account_id', OLD.income_account_id, 'taxable', OLD.taxable, 'tax_code', OLD.tax_code, 'is_active', OLD.is_active),
    NULL);
END;

DROP TRIGGER audit_recurring_insert;
DROP TRIGGER audit_recurring_update;
DROP TRIGGER audit_recurring_delete;

CREATE TRIGGER audit_recurring_insert AFTER INSERT ON recurring
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'recurring', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'name', NEW.name, 'kind', NEW.kind, 'frequency', NEW.frequency, 'interval_count', NEW.interval_count, 'start_date', NEW.start_date, 'next_date', NEW.next_date, 'end_date', NEW.end_date, 'remaining', NEW.remaining, 'mode', NEW.mode, 'is_active', NEW.is_active, 'template', NEW.template));
END;

CREATE TRIGGER audit_recurring_update AFTER UPDATE ON recurring
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'name', OLD.name, 'kind', OLD.kind, 'frequency', OLD.frequency, 'interval_count', OLD.interval_count, 'start_date', OLD.start_date, 'next_date', OLD.next_date, 'end_date', OLD.end_date, 'remaining', OLD.remaining, 'mode', OLD.mode, 'is_active', OLD.is_active, 'template', OLD.template) IS NOT json_object('id', NEW.id, 'name', NEW.name, 'kind', NEW.kind, 'frequency', NEW.frequency, 'interval_count', NEW.interval_count, 'start_date', NEW.start_date, 'next_date', NEW.next_date, 'end_date', NEW.end_date, 'remaining', NEW.remaining, 'mode', NEW.mode, 'is_active', NEW.is_active, 'template', NEW.template)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'recurring', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'name', OLD.name, 'kind', OLD.kind, 'frequency', OLD.frequency, 'interval_count', OLD.interval_count, 'start_date', OLD.start_date, 'next_date', OLD.next_date, 'end_date', OLD.end_date, 'remaining', OLD.remaining, 'mode', OLD.mode, 'is_active', OLD.is_active, 'template', OLD.template),
    json_object('id', NEW.id, 'name', NEW.name, 'kind', NEW.kind, 'frequency', NEW.frequency, 'interval_count', NEW.interval_count, 'start_date', NEW.start_date, 'next_date', NEW.next_date, 'end_date', NEW.end_date, 'remaining', NEW.remaining, 'mode', NEW.mode, 'is_active', NEW.is_active, 'template', NEW.template));
END;

CREATE TRIGGER audit_recurring_delete AFTER DELETE ON recurring
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'recurring', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'name', OLD.name, 'kind', OLD.kind, 'frequency', OLD.frequency, 'interval_count', OLD.interval_count, 'start_date', OLD.start_date, 'next_date', OLD.next_date, 'end_date', OLD.end_date, 'remaining', OLD.remaining, 'mode', OLD.mode, 'is_active', OLD.is_active, 'template', OLD.template),
    NULL);
END;

DROP TRIGGER audit_sales_tax_payments_insert;
DROP TRIGGER audit_sales_tax_payments_delete;

CREATE TRIGGER audit_sales_tax_payments_insert AFTER INSERT ON sales_tax_payments
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'sales_tax_payments', NEW.id, NEW.transaction_id, 'insert',
    NULL,
    json_object('id', NEW.id, 'transaction_id', NEW.transaction_id, 'period_start', NEW.period_start, 'period_end', NEW.period_end));
END;

CREATE TRIGGER audit_sales_tax_payments_delete AFTER DELETE ON sales_tax_payments
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'sales_tax_payments', OLD.id, OLD.transaction_id, 'delete',
    json_object('id', OLD.id, 'transaction_id', OLD.transaction_id, 'period_start', OLD.period_start, 'period_end', OLD.period_end),
    NULL);
END;

DROP TRIGGER audit_payee_notes_insert;
DROP TRIGGER audit_payee_notes_update;
DROP TRIGGER audit_payee_notes_delete;

CREATE TRIGGER audit_payee_notes_insert AFTER INSERT ON payee_notes
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payee_notes', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'parent_id', NEW.parent_id, 'body', NEW.body, 'pinned', NEW.pinned));
END;

CREATE TRIGGER audit_payee_notes_update AFTER UPDATE ON payee_notes
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'parent_id', OLD.parent_id, 'body', OLD.body, 'pinned', OLD.pinned) IS NOT json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'parent_id', NEW.parent_id, 'body', NEW.body, 'pinned', NEW.pinned)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payee_notes', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'parent_id', OLD.parent_id, 'body', OLD.body, 'pinned', OLD.pinned),
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'parent_id', NEW.parent_id, 'body', NEW.body, 'pinned', NEW.pinned));
END;

CREATE TRIGGER audit_payee_notes_delete AFTER DELETE ON payee_notes
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payee_notes', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'parent_id', OLD.parent_id, 'body', OLD.body, 'pinned', OLD.pinned),
    NULL);
END;

DROP TRIGGER audit_payee_contacts_insert;
DROP TRIGGER audit_payee_contacts_update;
DROP TRIGGER audit_payee_contacts_delete;

CREATE TRIGGER audit_payee_contacts_insert AFTER INSERT ON payee_contacts
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payee_contacts', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'name', NEW.name, 'title', NEW.title, 'email', NEW.email, 'phone', NEW.phone, 'gets_invoices', NEW.gets_invoices, 'notes', NEW.notes));
END;

CREATE TRIGGER audit_payee_contacts_update AFTER UPDATE ON payee_contacts
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'name', OLD.name, 'title', OLD.title, 'email', OLD.email, 'phone', OLD.phone, 'gets_invoices', OLD.gets_invoices, 'notes', OLD.notes) IS NOT json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'name', NEW.name, 'title', NEW.title, 'email', NEW.email, 'phone', NEW.phone, 'gets_invoices', NEW.gets_invoices, 'notes', NEW.notes)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payee_contacts', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'name', OLD.name, 'title', OLD.title, 'email', OLD.email, 'phone', OLD.phone, 'gets_invoices', OLD.gets_invoices, 'notes', OLD.notes),
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'name', NEW.name, 'title', NEW.title, 'email', NEW.email, 'phone', NEW.phone, 'gets_invoices', NEW.gets_invoices, 'notes', NEW.notes));
END;

CREATE TRIGGER audit_payee_contacts_delete AFTER DELETE ON payee_contacts
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payee_contacts', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'name', OLD.name, 'title', OLD.title, 'email', OLD.email, 'phone', OLD.phone, 'gets_invoices', OLD.gets_invoices, 'notes', OLD.notes),
    NULL);
END;

DROP TRIGGER audit_employees_insert;
DROP TRIGGER audit_employees_update;
DROP TRIGGER audit_employees_delete;

CREATE TRIGGER audit_employees_insert AFTER INSERT ON employees
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'employees', NEW.payee_id, NULL, 'insert',
    NULL,
    json_object('payee_id', NEW.payee_id, 'first_name', NEW.first_name, 'middle_name', NEW.middle_name, 'last_name', NEW.last_name, 'suffix', NEW.suffix, 'employee_number', NEW.employee_number, 'job_title', NEW.job_title, 'birth_date', NEW.birth_date, 'hire_date', NEW.hire_date, 'release_date', NEW.release_date, 'pay_schedule', NEW.pay_schedule, 'filing_status', NEW.filing_status, 'dependents_amount', NEW.dependents_amount, 'extra_withholding', NEW.extra_withholding, 'work_state', NEW.work_state, 'deposit_routing', NEW.deposit_routing, 'deposit_type', NEW.deposit_type, 'deposit_amount', NEW.deposit_amount, 'deposit2_routing', NEW.deposit2_routing, 'deposit2_type', NEW.deposit2_type, 'emergency_name', NEW.emergency_name, 'emergency_phone', NEW.emergency_phone, 'ssn', CASE WHEN NEW.ssn IS NULL THEN NULL ELSE '••' || substr(NEW.ssn, -4) END, 'deposit_account', CASE WHEN NEW.deposit_account IS NULL THEN NULL ELSE '••' || substr(NEW.deposit_account, -4) END, 'deposit2_account', CASE WHEN NEW.deposit2_account IS NULL THEN NULL ELSE '••' || substr(NEW.deposit2_account, -4) END));
END;

CREATE TRIGGER audit_employees_update AFTER UPDATE ON employees
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('payee_id', OLD.payee_id, 'first_name', OLD.first_name, 'middle_name', OLD.middle_name, 'last_name', OLD.last_name, 'suffix', OLD.suffix, 'employee_number', OLD.employee_number, 'job_title', OLD.job_title, 'birth_date', OLD.birth_date, 'hire_date', OLD.hire_date, 'release_date', OLD.release_date, 'pay_schedule', OLD.pay_schedule, 'filing_status', OLD.filing_status, 'dependents_amount', OLD.dependents_amount, 'extra_withholding', OLD.extra_withholding, 'work_state', OLD.work_state, 'deposit_routing', OLD.deposit_routing, 'deposit_type', OLD.deposit_type, 'deposit_amount', OLD.deposit_amount, 'deposit2_routing', OLD.deposit2_routing, 'deposit2_type', OLD.deposit2_type, 'emergency_name', OLD.emergency_name, 'emergency_phone', OLD.emergency_phone, 'ssn', OLD.ssn, 'deposit_account', OLD.deposit_account, 'deposit2_account', OLD.deposit2_account) IS NOT json_object('payee_id', NEW.payee_id, 'first_name', NEW.first_name, 'middle_name', NEW.middle_name, 'last_name', NEW.last_name, 'suffix', NEW.suffix, 'employee_number', NEW.employee_number, 'job_title', NEW.job_title, 'birth_date', NEW.birth_date, 'hire_date', NEW.hire_date, 'release_date', NEW.release_date, 'pay_schedule', NEW.pay_schedule, 'filing_status', NEW.filing_status, 'dependents_amount', NEW.dependents_amount, 'extra_withholding', NEW.extra_withholding, 'work_state', NEW.work_state, 'deposit_routing', NEW.deposit_routing, 'deposit_type', NEW.deposit_type, 'deposit_amount', NEW.deposit_amount, 'deposit2_routing', NEW.deposit2_routing, 'deposit2_type', NEW.deposit2_type, 'emergency_name', NEW.emergency_name, 'emergency_phone', NEW.emergency_phone, 'ssn', NEW.ssn, 'deposit_account', NEW.deposit_account, 'deposit2_account', NEW.deposit2_account)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'employees', NEW.payee_id, NULL, 'update',
    json_object('payee_id', OLD.payee_id, 'first_name', OLD.first_name, 'middle_name', OLD.middle_name, 'last_name', OLD.last_name, 'suffix', OLD.suffix, 'employee_number', OLD.employee_number, 'job_title', OLD.job_title, 'birth_date', OLD.birth_date, 'hire_date', OLD.hire_date, 'release_date', OLD.release_date, 'pay_schedule', OLD.pay_schedule, 'filing_status', OLD.filing_status, 'dependents_amount', OLD.dependents_amount, 'extra_withholding', OLD.extra_withholding, 'work_state', OLD.work_state, 'deposit_routing', OLD.deposit_routing, 'deposit_type', OLD.deposit_type, 'deposit_amount', OLD.deposit_amount, 'deposit2_routing', OLD.deposit2_routing, 'deposit2_type', OLD.deposit2_type, 'emergency_name', OLD.emergency_name, 'emergency_phone', OLD.emergency_phone, 'ssn', CASE WHEN OLD.ssn IS NULL THEN NULL ELSE '••' || substr(OLD.ssn, -4) END, 'deposit_account', CASE WHEN OLD.deposit_account IS NULL THEN NULL ELSE '••' || substr(OLD.deposit_account, -4) END, 'deposit2_account', CASE WHEN OLD.deposit2_account IS NULL THEN NULL ELSE '••' || substr(OLD.deposit2_account, -4) END),
    json_object('payee_id', NEW.payee_id, 'first_name', NEW.first_name, 'middle_name', NEW.middle_name, 'last_name', NEW.last_name, 'suffix', NEW.suffix, 'employee_number', NEW.employee_number, 'job_title', NEW.job_title, 'birth_date', NEW.birth_date, 'hire_date', NEW.hire_date, 'release_date', NEW.release_date, 'pay_schedule', NEW.pay_schedule, 'filing_status', NEW.filing_status, 'dependents_amount', NEW.dependents_amount, 'extra_withholding', NEW.extra_withholding, 'work_state', NEW.work_state, 'deposit_routing', NEW.deposit_routing, 'deposit_type', NEW.deposit_type, 'deposit_amount', NEW.deposit_amount, 'deposit2_routing', NEW.deposit2_routing, 'deposit2_type', NEW.deposit2_type, 'emergency_name', NEW.emergency_name, 'emergency_phone', NEW.emergency_phone, 'ssn', CASE WHEN NEW.ssn IS NULL THEN NULL ELSE '••' || substr(NEW.ssn, -4) END, 'deposit_account', CASE WHEN NEW.deposit_account IS NULL THEN NULL ELSE '••' || substr(NEW.deposit_account, -4) END, 'deposit2_account', CASE WHEN NEW.deposit2_account IS NULL THEN NULL ELSE '••' || substr(NEW.deposit2_account, -4) END));
END;

CREATE TRIGGER audit_employees_delete AFTER DELETE ON employees
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'employees', OLD.payee_id, NULL, 'delete',
    json_object('payee_id', OLD.payee_id, 'first_name', OLD.first_name, 'middle_name', OLD.middle_name, 'last_name', OLD.last_name, 'suffix', OLD.suffix, 'employee_number', OLD.employee_number, 'job_title', OLD.job_title, 'birth_date', OLD.birth_date, 'hire_date', OLD.hire_date, 'release_date', OLD.release_date, 'pay_schedule', OLD.pay_schedule, 'filing_status', OLD.filing_status, 'dependents_amount', OLD.dependents_amount, 'extra_withholding', OLD.extra_withholding, 'work_state', OLD.work_state, 'deposit_routing', OLD.deposit_routing, 'deposit_type', OLD.deposit_type, 'deposit_amount', OLD.deposit_amount, 'deposit2_routing', OLD.deposit2_routing, 'deposit2_type', OLD.deposit2_type, 'emergency_name', OLD.emergency_name, 'emergency_phone', OLD.emergency_phone, 'ssn', CASE WHEN OLD.ssn IS NULL THEN NULL ELSE '••' || substr(OLD.ssn, -4) END, 'deposit_account', CASE WHEN OLD.deposit_account IS NULL THEN NULL ELSE '••' || substr(OLD.deposit_account, -4) END, 'deposit2_account', CASE WHEN OLD.deposit2_account IS NULL THEN NULL ELSE '••' || substr(OLD.deposit2_account, -4) END),
    NULL);
END;

DROP TRIGGER audit_payee_attachments_insert;
DROP TRIGGER audit_payee_attachments_delete;

CREATE TRIGGER audit_payee_attachments_insert AFTER INSERT ON payee_attachments
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payee_attachments', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'file_name', NEW.file_name, 'size', NEW.size));
END;

CREATE TRIGGER audit_payee_attachments_delete AFTER DELETE ON payee_attachments
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'payee_attachments', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'file_name', OLD.file_name, 'size', OLD.size),
    NULL);
END;

DROP TRIGGER audit_employee_pay_items_insert;
DROP TRIGGER audit_employee_pay_items_update;
DROP TRIGGER audit_employee_pay_items_delete;

CREATE TRIGGER audit_employee_pay_items_insert AFTER INSERT ON employee_pay_items
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'employee_pay_items', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'kind', NEW.kind, 'name', NEW.name, 'rate', NEW.rate, 'taxable', NEW.taxable, 'position', NEW.position));
END;

CREATE TRIGGER audit_employee_pay_items_update AFTER UPDATE ON employee_pay_items
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'kind', OLD.kind, 'name', OLD.name, 'rate', OLD.rate, 'taxable', OLD.taxable, 'position', OLD.position) IS NOT json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'kind', NEW.kind, 'name', NEW.name, 'rate', NEW.rate, 'taxable', NEW.taxable, 'position', NEW.position)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'employee_pay_items', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'kind', OLD.kind, 'name', OLD.name, 'rate', OLD.rate, 'taxable', OLD.taxable, 'position', OLD.position),
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'kind', NEW.kind, 'name', NEW.name, 'rate', NEW.rate, 'taxable', NEW.taxable, 'position', NEW.position));
END;

CREATE TRIGGER audit_employee_pay_items_delete AFTER DELETE ON employee_pay_items
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'employee_pay_items', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'kind', OLD.kind, 'name', OLD.name, 'rate', OLD.rate, 'taxable', OLD.taxable, 'position', OLD.position),
    NULL);
END;

DROP TRIGGER audit_ach_settings_insert;
DROP TRIGGER audit_ach_settings_update;
DROP TRIGGER audit_ach_settings_delete;

CREATE TRIGGER audit_ach_settings_insert AFTER INSERT ON ach_settings
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'ach_settings', NEW.account_id, NULL, 'insert',
    NULL,
    json_object('account_id', NEW.account_id, 'bank_name', NEW.bank_name, 'bank_routing', NEW.bank_routing, 'company_id', NEW.company_id, 'immediate_origin', NEW.immediate_origin, 'company_name', NEW.company_name, 'balanced', NEW.balanced, 'offset_type', NEW.offset_type, 'offset_account', CASE WHEN NEW.offset_account IS NULL THEN NULL ELSE '••' || substr(NEW.offset_account, -4) END));
END;

CREATE TRIGGER audit_ach_settings_update AFTER UPDATE ON ach_settings
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('account_id', OLD.account_id, 'bank_name', OLD.bank_name, 'bank_routing', OLD.bank_routing, 'company_id', OLD.company_id, 'immediate_origin', OLD.immediate_origin, 'company_name', OLD.company_name, 'balanced', OLD.balanced, 'offset_type', OLD.offset_type, 'offset_account', OLD.offset_account) IS NOT json_object('account_id', NEW.account_id, 'bank_name', NEW.bank_name, 'bank_routing', NEW.bank_routing, 'company_id', NEW.company_id, 'immediate_origin', NEW.immediate_origin, 'company_name', NEW.company_name, 'balanced', NEW.balanced, 'offset_type', NEW.offset_type, 'offset_account', NEW.offset_account)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'ach_settings', NEW.account_id, NULL, 'update',
    json_object('account_id', OLD.account_id, 'bank_name', OLD.bank_name, 'bank_routing', OLD.bank_routing, 'company_id', OLD.company_id, 'immediate_origin', OLD.immediate_origin, 'company_name', OLD.company_name, 'balanced', OLD.balanced, 'offset_type', OLD.offset_type, 'offset_account', CASE WHEN OLD.offset_account IS NULL THEN NULL ELSE '••' || substr(OLD.offset_account, -4) END),
    json_object('account_id', NEW.account_id, 'bank_name', NEW.bank_name, 'bank_routing', NEW.bank_routing, 'company_id', NEW.company_id, 'immediate_origin', NEW.immediate_origin, 'company_name', NEW.company_name, 'balanced', NEW.balanced, 'offset_type', NEW.offset_type, 'offset_account', CASE WHEN NEW.offset_account IS NULL THEN NULL ELSE '••' || substr(NEW.offset_account, -4) END));
END;

CREATE TRIGGER audit_ach_settings_delete AFTER DELETE ON ach_settings
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'ach_settings', OLD.account_id, NULL, 'delete',
    json_object('account_id', OLD.account_id, 'bank_name', OLD.bank_name, 'bank_routing', OLD.bank_routing, 'company_id', OLD.company_id, 'immediate_origin', OLD.immediate_origin, 'company_name', OLD.company_name, 'balanced', OLD.balanced, 'offset_type', OLD.offset_type, 'offset_account', CASE WHEN OLD.offset_account IS NULL THEN NULL ELSE '••' || substr(OLD.offset_account, -4) END),
    NULL);
END;

DROP TRIGGER audit_ach_batches_insert;
DROP TRIGGER audit_ach_batches_delete;

CREATE TRIGGER audit_ach_batches_insert AFTER INSERT ON ach_batches
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'ach_batches', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'account_id', NEW.account_id, 'effective_date', NEW.effective_date, 'entry_count', NEW.entry_count, 'total', NEW.total, 'file_name', NEW.file_name));
END;

CREATE TRIGGER audit_ach_batches_delete AFTER DELETE ON ach_batches
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'ach_batches', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'account_id', OLD.account_id, 'effective_date', OLD.effective_date, 'entry_count', OLD.entry_count, 'total', OLD.total, 'file_name', OLD.file_name),
    NULL);
END;

DROP TRIGGER audit_ach_payments_insert;
DROP TRIGGER audit_ach_payments_update;
DROP TRIGGER audit_ach_payments_delete;

CREATE TRIGGER audit_ach_payments_insert AFTER INSERT ON ach_payments
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'ach_payments', NEW.payment_id, NEW.payment_id, 'insert',
    NULL,
    json_object('payment_id', NEW.payment_id, 'batch_id', NEW.batch_id));
END;

CREATE TRIGGER audit_ach_payments_update AFTER UPDATE ON ach_payments
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('payment_id', OLD.payment_id, 'batch_id', OLD.batch_id) IS NOT json_object('payment_id', NEW.payment_id, 'batch_id', NEW.batch_id)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'ach_payments', NEW.payment_id, NEW.payment_id, 'update',
    json_object('payment_id', OLD.payment_id, 'batch_id', OLD.batch_id),
    json_object('payment_id', NEW.payment_id, 'batch_id', NEW.batch_id));
END;

CREATE TRIGGER audit_ach_payments_delete AFTER DELETE ON ach_payments
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'ach_payments', OLD.payment_id, OLD.payment_id, 'delete',
    json_object('payment_id', OLD.payment_id, 'batch_id', OLD.batch_id),
    NULL);
END;

DROP TRIGGER audit_key_holders_insert;
DROP TRIGGER audit_key_holders_delete;

CREATE TRIGGER audit_key_holders_insert AFTER INSERT ON key_holders
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'key_holders', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'kind', NEW.kind, 'label', NEW.label));
END;

CREATE TRIGGER audit_key_holders_delete AFTER DELETE ON key_holders
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'key_holders', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'kind', OLD.kind, 'label', OLD.label),
    NULL);
END;

DROP TRIGGER audit_projects_insert;
DROP TRIGGER audit_projects_update;
DROP TRIGGER audit_projects_delete;

CREATE TRIGGER audit_projects_insert AFTER INSERT ON projects
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'projects', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'customer_id', NEW.customer_id, 'name', NEW.name, 'status', NEW.status, 'notes', NEW.notes));
END;

CREATE TRIGGER audit_projects_update AFTER UPDATE ON projects
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'customer_id', OLD.customer_id, 'name', OLD.name, 'status', OLD.status, 'notes', OLD.notes) IS NOT json_object('id', NEW.id, 'customer_id', NEW.customer_id, 'name', NEW.name, 'status', NEW.status, 'notes', NEW.notes)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'projects', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'customer_id', OLD.customer_id, 'name', OLD.name, 'status', OLD.status, 'notes', OLD.notes),
    json_object('id', NEW.id, 'customer_id', NEW.customer_id, 'name', NEW.name, 'status', NEW.status, 'notes', NEW.notes));
END;

CREATE TRIGGER audit_projects_delete AFTER DELETE ON projects
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'projects', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'customer_id', OLD.customer_id, 'name', OLD.name, 'status', OLD.status, 'notes', OLD.notes),
    NULL);
END;

DROP TRIGGER audit_tracking_categories_insert;
DROP TRIGGER audit_tracking_categories_update;
DROP TRIGGER audit_tracking_categories_delete;

CREATE TRIGGER audit_tracking_categories_insert AFTER INSERT ON tracking_categories
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'tracking_categories', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'position', NEW.position, 'name', NEW.name));
END;

CREATE TRIGGER audit_tracking_categories_update AFTER UPDATE ON tracking_categories
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'position', OLD.position, 'name', OLD.name) IS NOT json_object('id', NEW.id, 'position', NEW.position, 'name', NEW.name)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'tracking_categories', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'position', OLD.position, 'name', OLD.name),
    json_object('id', NEW.id, 'position', NEW.position, 'name', NEW.name));
END;

CREATE TRIGGER audit_tracking_categories_delete AFTER DELETE ON tracking_categories
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'tracking_categories', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'position', OLD.position, 'name', OLD.name),
    NULL);
END;

DROP TRIGGER audit_tracking_options_insert;
DROP TRIGGER audit_tracking_options_update;
DROP TRIGGER audit_tracking_options_delete;

CREATE TRIGGER audit_tracking_options_insert AFTER INSERT ON tracking_options
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'tracking_options', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'category_id', NEW.category_id, 'name', NEW.name, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_tracking_options_update AFTER UPDATE ON tracking_options
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'category_id', OLD.category_id, 'name', OLD.name, 'is_active', OLD.is_active) IS NOT json_object('id', NEW.id, 'category_id', NEW.category_id, 'name', NEW.name, 'is_active', NEW.is_active)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'tracking_options', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'category_id', OLD.category_id, 'name', OLD.name, 'is_active', OLD.is_active),
    json_object('id', NEW.id, 'category_id', NEW.category_id, 'name', NEW.name, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_tracking_options_delete AFTER DELETE ON tracking_options
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'tracking_options', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'category_id', OLD.category_id, 'name', OLD.name, 'is_active', OLD.is_active),
    NULL);
END;

DROP TRIGGER audit_purchase_orders_insert;
DROP TRIGGER audit_purchase_orders_update;
DROP TRIGGER audit_purchase_orders_delete;

CREATE TRIGGER audit_purchase_orders_insert AFTER INSERT ON purchase_orders
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'purchase_orders', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'number', NEW.number, 'vendor_id', NEW.vendor_id, 'date', NEW.date, 'expected', NEW.expected, 'status', NEW.status, 'memo', NEW.memo));
END;

CREATE TRIGGER audit_purchase_orders_update AFTER UPDATE ON purchase_orders
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('number', OLD.number, 'vendor_id', OLD.vendor_id, 'date', OLD.date, 'expected', OLD.expected, 'ship_to', OLD.ship_to, 'status', OLD.status, 'memo', OLD.memo) IS NOT json_object('number', NEW.number, 'vendor_id', NEW.vendor_id, 'date', NEW.date, 'expected', NEW.expected, 'ship_to', NEW.ship_to, 'status', NEW.status, 'memo', NEW.memo)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'purchase_orders', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'number', OLD.number, 'vendor_id', OLD.vendor_id, 'date', OLD.date, 'expected', OLD.expected, 'status', OLD.status, 'memo', OLD.memo),
    json_object('id', NEW.id, 'number', NEW.number, 'vendor_id', NEW.vendor_id, 'date', NEW.date, 'expected', NEW.expected, 'status', NEW.status, 'memo', NEW.memo));
END;

CREATE TRIGGER audit_purchase_orders_delete AFTER DELETE ON purchase_orders
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'purchase_orders', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'number', OLD.number, 'vendor_id', OLD.vendor_id, 'date', OLD.date, 'status', OLD.status),
    NULL);
END;

DROP TRIGGER audit_po_lines_insert;
DROP TRIGGER audit_po_lines_update;
DROP TRIGGER audit_po_lines_delete;

CREATE TRIGGER audit_po_lines_insert AFTER INSERT ON purchase_order_lines
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'purchase_order_lines', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'po_id', NEW.po_id, 'product_id', NEW.product_id, 'account_id', NEW.account_id, 'description', NEW.description, 'quantity', NEW.quantity, 'unit_cost', NEW.unit_cost));
END;

CREATE TRIGGER audit_po_lines_update AFTER UPDATE ON purchase_order_lines
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('product_id', OLD.product_id, 'account_id', OLD.account_id, 'description', OLD.description, 'quantity', OLD.quantity, 'unit_cost', OLD.unit_cost) IS NOT json_object('product_id', NEW.product_id, 'account_id', NEW.account_id, 'description', NEW.description, 'quantity', NEW.quantity, 'unit_cost', NEW.unit_cost)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'purchase_order_lines', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'po_id', OLD.po_id, 'product_id', OLD.product_id, 'account_id', OLD.account_id, 'description', OLD.description, 'quantity', OLD.quantity, 'unit_cost', OLD.unit_cost),
    json_object('id', NEW.id, 'po_id', NEW.po_id, 'product_id', NEW.product_id, 'account_id', NEW.account_id, 'description', NEW.description, 'quantity', NEW.quantity, 'unit_cost', NEW.unit_cost));
END;

CREATE TRIGGER audit_po_lines_delete AFTER DELETE ON purchase_order_lines
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'purchase_order_lines', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'po_id', OLD.po_id, 'description', OLD.description, 'quantity', OLD.quantity, 'unit_cost', OLD.unit_cost),
    NULL);
END;

DROP TRIGGER audit_product_components_insert;
DROP TRIGGER audit_product_components_update;
DROP TRIGGER audit_product_components_delete;

CREATE TRIGGER audit_product_components_insert AFTER INSERT ON product_components
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'product_components', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'product_id', NEW.product_id, 'material_id', NEW.material_id, 'quantity', NEW.quantity));
END;

CREATE TRIGGER audit_product_components_update AFTER UPDATE ON product_components
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND (OLD.quantity IS NOT NEW.quantity OR OLD.material_id IS NOT NEW.material_id)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'product_components', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'product_id', OLD.product_id, 'material_id', OLD.material_id, 'quantity', OLD.quantity),
    json_object('id', NEW.id, 'product_id', NEW.product_id, 'material_id', NEW.material_id, 'quantity', NEW.quantity));
END;

CREATE TRIGGER audit_product_components_delete AFTER DELETE ON product_components
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'product_components', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'product_id', OLD.product_id, 'material_id', OLD.material_id, 'quantity', OLD.quantity),
    NULL);
END;
