-- description: contact details and employees
ALTER TABLE payees ADD COLUMN is_employee INTEGER NOT NULL DEFAULT 0 CHECK (is_employee IN (0, 1));
ALTER TABLE payees ADD COLUMN company_name TEXT;
ALTER TABLE payees ADD COLUMN contact_name TEXT;
ALTER TABLE payees ADD COLUMN mobile TEXT;
ALTER TABLE payees ADD COLUMN fax TEXT;
ALTER TABLE payees ADD COLUMN other_phone TEXT;
ALTER TABLE payees ADD COLUMN website TEXT;
ALTER TABLE payees ADD COLUMN cc_email TEXT;
ALTER TABLE payees ADD COLUMN check_name TEXT;
ALTER TABLE payees ADD COLUMN ship_address TEXT;
ALTER TABLE payees ADD COLUMN account_number TEXT;
ALTER TABLE payees ADD COLUMN credit_limit INTEGER;
ALTER TABLE payees ADD COLUMN bank_routing TEXT;
ALTER TABLE payees ADD COLUMN bank_account TEXT;
ALTER TABLE payees ADD COLUMN custom_fields TEXT;

-- Payroll details of payees that are employees.
CREATE TABLE employees (
  payee_id INTEGER PRIMARY KEY REFERENCES payees (id) ON DELETE CASCADE,
  first_name TEXT,
  middle_name TEXT,
  last_name TEXT,
  suffix TEXT,
  employee_number TEXT,
  job_title TEXT,
  ssn TEXT,
  birth_date TEXT,
  hire_date TEXT,
  release_date TEXT,
  pay_type TEXT CHECK (pay_type IN ('hourly', 'salary')),
  pay_rate INTEGER,
  pay_schedule TEXT CHECK (pay_schedule IN ('weekly', 'biweekly', 'semimonthly', 'monthly')),
  filing_status TEXT CHECK (filing_status IN ('single', 'married', 'head')),
  dependents_amount INTEGER,
  extra_withholding INTEGER,
  work_state TEXT,
  deposit_routing TEXT,
  deposit_account TEXT,
  deposit_type TEXT CHECK (deposit_type IN ('checking', 'savings')),
  emergency_name TEXT,
  emergency_phone TEXT
);

-- Files kept on a customer, vendor or employee, stored like transaction attachments.
CREATE TABLE payee_attachments (
  id INTEGER PRIMARY KEY,
  payee_id INTEGER NOT NULL REFERENCES payees (id) ON DELETE CASCADE,
  file_name TEXT NOT NULL,
  stored_name TEXT NOT NULL,
  size INTEGER NOT NULL,
  added_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_payee_attachments_payee ON payee_attachments (payee_id);

-- Tax IDs, SSNs and bank account numbers reach the audit log as their last four characters.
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
    json_object('id', NEW.id, 'name', NEW.name, 'is_active', NEW.is_active, 'default_account_id', NEW.default_account_id, 'is_customer', NEW.is_customer, 'is_vendor', NEW.is_vendor, 'is_employee', NEW.is_employee, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'terms_days', NEW.terms_days, 'notes', NEW.notes, 'tax_exempt', NEW.tax_exempt, 'tax_rate_id', NEW.tax_rate_id, 'track_1099', NEW.track_1099, 'company_name', NEW.company_name, 'contact_name', NEW.contact_name, 'mobile', NEW.mobile, 'fax', NEW.fax, 'other_phone', NEW.other_phone, 'website', NEW.website, 'cc_email', NEW.cc_email, 'check_name', NEW.check_name, 'ship_address', NEW.ship_address, 'account_number', NEW.account_number, 'credit_limit', NEW.credit_limit, 'bank_routing', NEW.bank_routing, 'custom_fields', NEW.custom_fields, 'tax_id', CASE WHEN NEW.tax_id IS NULL THEN NULL ELSE '••' || substr(NEW.tax_id, -4) END, 'bank_account', CASE WHEN NEW.bank_account IS NULL THEN NULL ELSE '••' || substr(NEW.bank_account, -4) END));
END;

CREATE TRIGGER audit_payees_update AFTER UPDATE ON payees
WHEN json_object('id', OLD.id, 'name', OLD.name, 'is_active', OLD.is_active, 'default_account_id', OLD.default_account_id, 'is_customer', OLD.is_customer, 'is_vendor', OLD.is_vendor, 'is_employee', OLD.is_employee, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'terms_days', OLD.terms_days, 'notes', OLD.notes, 'tax_exempt', OLD.tax_exempt, 'tax_rate_id', OLD.tax_rate_id, 'track_1099', OLD.track_1099, 'company_name', OLD.company_name, 'contact_name', OLD.contact_name, 'mobile', OLD.mobile, 'fax', OLD.fax, 'other_phone', OLD.other_phone, 'website', OLD.website, 'cc_email', OLD.cc_email, 'check_name', OLD.check_name, 'ship_address', OLD.ship_address, 'account_number', OLD.account_number, 'credit_limit', OLD.credit_limit, 'bank_routing', OLD.bank_routing, 'custom_fields', OLD.custom_fields, 'tax_id', OLD.tax_id, 'bank_account', OLD.bank_account) IS NOT json_object('id', NEW.id, 'name', NEW.name, 'is_active', NEW.is_active, 'default_account_id', NEW.default_account_id, 'is_customer', NEW.is_customer, 'is_vendor', NEW.is_vendor, 'is_employee', NEW.is_employee, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'terms_days', NEW.terms_days, 'notes', NEW.notes, 'tax_exempt', NEW.tax_exempt, 'tax_rate_id', NEW.tax_rate_id, 'track_1099', NEW.track_1099, 'company_name', NEW.company_name, 'contact_name', NEW.contact_name, 'mobile', NEW.mobile, 'fax', NEW.fax, 'other_phone', NEW.other_phone, 'website', NEW.website, 'cc_email', NEW.cc_email, 'check_name', NEW.check_name, 'ship_address', NEW.ship_address, 'account_number', NEW.account_number, 'credit_limit', NEW.credit_limit, 'bank_routing', NEW.bank_routing, 'custom_fields', NEW.custom_fields, 'tax_id', NEW.tax_id, 'bank_account', NEW.bank_account)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payees', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'name', OLD.name, 'is_active', OLD.is_active, 'default_account_id', OLD.default_account_id, 'is_customer', OLD.is_customer, 'is_vendor', OLD.is_vendor, 'is_employee', OLD.is_employee, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'terms_days', OLD.terms_days, 'notes', OLD.notes, 'tax_exempt', OLD.tax_exempt, 'tax_rate_id', OLD.tax_rate_id, 'track_1099', OLD.track_1099, 'company_name', OLD.company_name, 'contact_name', OLD.contact_name, 'mobile', OLD.mobile, 'fax', OLD.fax, 'other_phone', OLD.other_phone, 'website', OLD.website, 'cc_email', OLD.cc_email, 'check_name', OLD.check_name, 'ship_address', OLD.ship_address, 'account_number', OLD.account_number, 'credit_limit', OLD.credit_limit, 'bank_routing', OLD.bank_routing, 'custom_fields', OLD.custom_fields, 'tax_id', CASE WHEN OLD.tax_id IS NULL THEN NULL ELSE '••' || substr(OLD.tax_id, -4) END, 'bank_account', CASE WHEN OLD.bank_account IS NULL THEN NULL ELSE '••' || substr(OLD.bank_account, -4) END),
    json_object('id', NEW.id, 'name', NEW.name, 'is_active', NEW.is_active, 'default_account_id', NEW.default_account_id, 'is_customer', NEW.is_customer, 'is_vendor', NEW.is_vendor, 'is_employee', NEW.is_employee, 'email', NEW.email, 'phone', NEW.phone, 'address', NEW.address, 'terms_days', NEW.terms_days, 'notes', NEW.notes, 'tax_exempt', NEW.tax_exempt, 'tax_rate_id', NEW.tax_rate_id, 'track_1099', NEW.track_1099, 'company_name', NEW.company_name, 'contact_name', NEW.contact_name, 'mobile', NEW.mobile, 'fax', NEW.fax, 'other_phone', NEW.other_phone, 'website', NEW.website, 'cc_email', NEW.cc_email, 'check_name', NEW.check_name, 'ship_address', NEW.ship_address, 'account_number', NEW.account_number, 'credit_limit', NEW.credit_limit, 'bank_routing', NEW.bank_routing, 'custom_fields', NEW.custom_fields, 'tax_id', CASE WHEN NEW.tax_id IS NULL THEN NULL ELSE '••' || substr(NEW.tax_id, -4) END, 'bank_account', CASE WHEN NEW.bank_account IS NULL THEN NULL ELSE '••' || substr(NEW.bank_account, -4) END));
END;

CREATE TRIGGER audit_payees_delete AFTER DELETE ON payees
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payees', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'name', OLD.name, 'is_active', OLD.is_active, 'default_account_id', OLD.default_account_id, 'is_customer', OLD.is_customer, 'is_vendor', OLD.is_vendor, 'is_employee', OLD.is_employee, 'email', OLD.email, 'phone', OLD.phone, 'address', OLD.address, 'terms_days', OLD.terms_days, 'notes', OLD.notes, 'tax_exempt', OLD.tax_exempt, 'tax_rate_id', OLD.tax_rate_id, 'track_1099', OLD.track_1099, 'company_name', OLD.company_name, 'contact_name', OLD.contact_name, 'mobile', OLD.mobile, 'fax', OLD.fax, 'other_phone', OLD.other_phone, 'website', OLD.website, 'cc_email', OLD.cc_email, 'check_name', OLD.check_name, 'ship_address', OLD.ship_address, 'account_number', OLD.account_number, 'credit_limit', OLD.credit_limit, 'bank_routing', OLD.bank_routing, 'custom_fields', OLD.custom_fields, 'tax_id', CASE WHEN OLD.tax_id IS NULL THEN NULL ELSE '••' || substr(OLD.tax_id, -4) END, 'bank_account', CASE WHEN OLD.bank_account IS NULL THEN NULL ELSE '••' || substr(OLD.bank_account, -4) END),
    NULL);
END;

CREATE TRIGGER audit_employees_insert AFTER INSERT ON employees
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'employees', NEW.payee_id, NULL, 'insert',
    NULL,
    json_object('payee_id', NEW.payee_id, 'first_name', NEW.first_name, 'middle_name', NEW.middle_name, 'last_name', NEW.last_name, 'suffix', NEW.suffix, 'employee_number', NEW.employee_number, 'job_title', NEW.job_title, 'birth_date', NEW.birth_date, 'hire_date', NEW.hire_date, 'release_date', NEW.release_date, 'pay_schedule', NEW.pay_schedule, 'filing_status', NEW.filing_status, 'dependents_amount', NEW.dependents_amount, 'extra_withholding', NEW.extra_withholding, 'work_state', NEW.work_state, 'deposit_routing', NEW.deposit_routing, 'deposit_type', NEW.deposit_type, 'emergency_name', NEW.emergency_name, 'emergency_phone', NEW.emergency_phone, 'ssn', CASE WHEN NEW.ssn IS NULL THEN NULL ELSE '••' || substr(NEW.ssn, -4) END, 'deposit_account', CASE WHEN NEW.deposit_account IS NULL THEN NULL ELSE '••' || substr(NEW.deposit_account, -4) END));
END;

CREATE TRIGGER audit_employees_update AFTER UPDATE ON employees
WHEN json_object('payee_id', OLD.payee_id, 'first_name', OLD.first_name, 'middle_name', OLD.middle_name, 'last_name', OLD.last_name, 'suffix', OLD.suffix, 'employee_number', OLD.employee_number, 'job_title', OLD.job_title, 'birth_date', OLD.birth_date, 'hire_date', OLD.hire_date, 'release_date', OLD.release_date, 'pay_schedule', OLD.pay_schedule, 'filing_status', OLD.filing_status, 'dependents_amount', OLD.dependents_amount, 'extra_withholding', OLD.extra_withholding, 'work_state', OLD.work_state, 'deposit_routing', OLD.deposit_routing, 'deposit_type', OLD.deposit_type, 'emergency_name', OLD.emergency_name, 'emergency_phone', OLD.emergency_phone, 'ssn', OLD.ssn, 'deposit_account', OLD.deposit_account) IS NOT json_object('payee_id', NEW.payee_id, 'first_name', NEW.first_name, 'middle_name', NEW.middle_name, 'last_name', NEW.last_name, 'suffix', NEW.suffix, 'employee_number', NEW.employee_number, 'job_title', NEW.job_title, 'birth_date', NEW.birth_date, 'hire_date', NEW.hire_date, 'release_date', NEW.release_date, 'pay_schedule', NEW.pay_schedule, 'filing_status', NEW.filing_status, 'dependents_amount', NEW.dependents_amount, 'extra_withholding', NEW.extra_withholding, 'work_state', NEW.work_state, 'deposit_routing', NEW.deposit_routing, 'deposit_type', NEW.deposit_type, 'emergency_name', NEW.emergency_name, 'emergency_phone', NEW.emergency_phone, 'ssn', NEW.ssn, 'deposit_account', NEW.deposit_account)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'employees', NEW.payee_id, NULL, 'update',
    json_object('payee_id', OLD.payee_id, 'first_name', OLD.first_name, 'middle_name', OLD.middle_name, 'last_name', OLD.last_name, 'suffix', OLD.suffix, 'employee_number', OLD.employee_number, 'job_title', OLD.job_title, 'birth_date', OLD.birth_date, 'hire_date', OLD.hire_date, 'release_date', OLD.release_date, 'pay_schedule', OLD.pay_schedule, 'filing_status', OLD.filing_status, 'dependents_amount', OLD.dependents_amount, 'extra_withholding', OLD.extra_withholding, 'work_state', OLD.work_state, 'deposit_routing', OLD.deposit_routing, 'deposit_type', OLD.deposit_type, 'emergency_name', OLD.emergency_name, 'emergency_phone', OLD.emergency_phone, 'ssn', CASE WHEN OLD.ssn IS NULL THEN NULL ELSE '••' || substr(OLD.ssn, -4) END, 'deposit_account', CASE WHEN OLD.deposit_account IS NULL THEN NULL ELSE '••' || substr(OLD.deposit_account, -4) END),
    json_object('payee_id', NEW.payee_id, 'first_name', NEW.first_name, 'middle_name', NEW.middle_name, 'last_name', NEW.last_name, 'suffix', NEW.suffix, 'employee_number', NEW.employee_number, 'job_title', NEW.job_title, 'birth_date', NEW.birth_date, 'hire_date', NEW.hire_date, 'release_date', NEW.release_date, 'pay_schedule', NEW.pay_schedule, 'filing_status', NEW.filing_status, 'dependents_amount', NEW.dependents_amount, 'extra_withholding', NEW.extra_withholding, 'work_state', NEW.work_state, 'deposit_routing', NEW.deposit_routing, 'deposit_type', NEW.deposit_type, 'emergency_name', NEW.emergency_name, 'emergency_phone', NEW.emergency_phone, 'ssn', CASE WHEN NEW.ssn IS NULL THEN NULL ELSE '••' || substr(NEW.ssn, -4) END, 'deposit_account', CASE WHEN NEW.deposit_account IS NULL THEN NULL ELSE '••' || substr(NEW.deposit_account, -4) END));
END;

CREATE TRIGGER audit_employees_delete AFTER DELETE ON employees
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'employees', OLD.payee_id, NULL, 'delete',
    json_object('payee_id', OLD.payee_id, 'first_name', OLD.first_name, 'middle_name', OLD.middle_name, 'last_name', OLD.last_name, 'suffix', OLD.suffix, 'employee_number', OLD.employee_number, 'job_title', OLD.job_title, 'birth_date', OLD.birth_date, 'hire_date', OLD.hire_date, 'release_date', OLD.release_date, 'pay_schedule', OLD.pay_schedule, 'filing_status', OLD.filing_status, 'dependents_amount', OLD.dependents_amount, 'extra_withholding', OLD.extra_withholding, 'work_state', OLD.work_state, 'deposit_routing', OLD.deposit_routing, 'deposit_type', OLD.deposit_type, 'emergency_name', OLD.emergency_name, 'emergency_phone', OLD.emergency_phone, 'ssn', CASE WHEN OLD.ssn IS NULL THEN NULL ELSE '••' || substr(OLD.ssn, -4) END, 'deposit_account', CASE WHEN OLD.deposit_account IS NULL THEN NULL ELSE '••' || substr(OLD.deposit_account, -4) END),
    NULL);
END;

CREATE TRIGGER audit_payee_attachments_insert AFTER INSERT ON payee_attachments
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payee_attachments', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'file_name', NEW.file_name, 'size', NEW.size));
END;

CREATE TRIGGER audit_payee_attachments_delete AFTER DELETE ON payee_attachments
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payee_attachments', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'file_name', OLD.file_name, 'size', OLD.size),
    NULL);
END;
