-- description: cost of sales
-- Expense accounts that are a direct cost of what is sold; the profit and loss report
-- shows them first, with a gross profit line under them.
ALTER TABLE accounts ADD COLUMN cost_of_sales INTEGER NOT NULL DEFAULT 0 CHECK (cost_of_sales IN (0, 1));

UPDATE accounts SET cost_of_sales = 1
WHERE type = 'expense' AND name LIKE 'Cost of Goods Sold%';

DROP TRIGGER audit_accounts_insert;
DROP TRIGGER audit_accounts_update;
DROP TRIGGER audit_accounts_delete;

CREATE TRIGGER audit_accounts_insert AFTER INSERT ON accounts
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'accounts', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'code', NEW.code, 'name', NEW.name, 'type', NEW.type, 'subtype', NEW.subtype, 'parent_id', NEW.parent_id, 'description', NEW.description, 'is_active', NEW.is_active, 'institution', NEW.institution, 'account_last4', NEW.account_last4, 'credit_limit', NEW.credit_limit, 'cost_of_sales', NEW.cost_of_sales));
END;

CREATE TRIGGER audit_accounts_update AFTER UPDATE ON accounts
WHEN json_object('id', OLD.id, 'code', OLD.code, 'name', OLD.name, 'type', OLD.type, 'subtype', OLD.subtype, 'parent_id', OLD.parent_id, 'description', OLD.description, 'is_active', OLD.is_active, 'institution', OLD.institution, 'account_last4', OLD.account_last4, 'credit_limit', OLD.credit_limit, 'cost_of_sales', OLD.cost_of_sales) IS NOT json_object('id', NEW.id, 'code', NEW.code, 'name', NEW.name, 'type', NEW.type, 'subtype', NEW.subtype, 'parent_id', NEW.parent_id, 'description', NEW.description, 'is_active', NEW.is_active, 'institution', NEW.institution, 'account_last4', NEW.account_last4, 'credit_limit', NEW.credit_limit, 'cost_of_sales', NEW.cost_of_sales)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'accounts', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'code', OLD.code, 'name', OLD.name, 'type', OLD.type, 'subtype', OLD.subtype, 'parent_id', OLD.parent_id, 'description', OLD.description, 'is_active', OLD.is_active, 'institution', OLD.institution, 'account_last4', OLD.account_last4, 'credit_limit', OLD.credit_limit, 'cost_of_sales', OLD.cost_of_sales),
    json_object('id', NEW.id, 'code', NEW.code, 'name', NEW.name, 'type', NEW.type, 'subtype', NEW.subtype, 'parent_id', NEW.parent_id, 'description', NEW.description, 'is_active', NEW.is_active, 'institution', NEW.institution, 'account_last4', NEW.account_last4, 'credit_limit', NEW.credit_limit, 'cost_of_sales', NEW.cost_of_sales));
END;

CREATE TRIGGER audit_accounts_delete AFTER DELETE ON accounts
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'accounts', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'code', OLD.code, 'name', OLD.name, 'type', OLD.type, 'subtype', OLD.subtype, 'parent_id', OLD.parent_id, 'description', OLD.description, 'is_active', OLD.is_active, 'institution', OLD.institution, 'account_last4', OLD.account_last4, 'credit_limit', OLD.credit_limit, 'cost_of_sales', OLD.cost_of_sales),
    NULL);
END;
