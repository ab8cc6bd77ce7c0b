-- description: pay items and second deposit account
-- The ways an employee is paid; replaces employees.pay_type and pay_rate, which stay,
-- unused, so that older backups still open.
CREATE TABLE employee_pay_items (
  id INTEGER PRIMARY KEY,
  payee_id INTEGER NOT NULL REFERENCES payees (id) ON DELETE CASCADE,
  kind TEXT NOT NULL CHECK (kind IN ('hourly', 'overtime', 'salary', 'bonus', 'commission', 'reimbursement', 'other')),
  name TEXT NOT NULL,
  rate INTEGER,
  taxable INTEGER NOT NULL DEFAULT 1 CHECK (taxable IN (0, 1)),
  position INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX idx_employee_pay_items_payee ON employee_pay_items (payee_id, position);

INSERT INTO employee_pay_items (payee_id, kind, name, rate, taxable, position)
SELECT payee_id, pay_type, CASE WHEN pay_type = 'salary' THEN 'Salary' ELSE 'Regular' END, pay_rate, 1, 0
FROM employees
WHERE pay_type IS NOT NULL AND pay_rate IS NOT NULL
ORDER BY payee_id;

-- With a second account, the first gets deposit_amount each paycheck and the second the rest.
ALTER TABLE employees ADD COLUMN deposit_amount INTEGER;
ALTER TABLE employees ADD COLUMN deposit2_routing TEXT;
ALTER TABLE employees ADD COLUMN deposit2_account TEXT;
ALTER TABLE employees ADD COLUMN deposit2_type TEXT CHECK (deposit2_type IN ('checking', 'savings'));

CREATE TRIGGER audit_employee_pay_items_insert AFTER INSERT ON employee_pay_items
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'employee_pay_items', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'kind', NEW.kind, 'name', NEW.name, 'rate', NEW.rate, 'taxable', NEW.taxable, 'position', NEW.position));
END;

CREATE TRIGGER audit_employee_pay_items_update AFTER UPDATE ON employee_pay_items
WHEN json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'kind', OLD.kind, 'name', OLD.name, 'rate', OLD.rate, 'taxable', OLD.taxable, 'position', OLD.position) IS NOT json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'kind', NEW.kind, 'name', NEW.name, 'rate', NEW.rate, 'taxable', NEW.taxable, 'position', NEW.position)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'employee_pay_items', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'kind', OLD.kind, 'name', OLD.name, 'rate', OLD.rate, 'taxable', OLD.taxable, 'position', OLD.position),
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'kind', NEW.kind, 'name', NEW.name, 'rate', NEW.rate, 'taxable', NEW.taxable, 'position', NEW.position));
END;

CREATE TRIGGER audit_employee_pay_items_delete AFTER DELETE ON employee_pay_items
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'employee_pay_items', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'kind', OLD.kind, 'name', OLD.name, 'rate', OLD.rate, 'taxable', OLD.taxable, 'position', OLD.position),
    NULL);
END;
