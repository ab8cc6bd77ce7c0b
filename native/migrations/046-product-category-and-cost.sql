-- description: product category and cost
ALTER TABLE products ADD COLUMN category TEXT;
-- Estimated cost per unit in cents, the cost in effect today; NULL = not known.
ALTER TABLE products ADD COLUMN cost INTEGER;

DROP TRIGGER audit_products_insert;
DROP TRIGGER audit_products_update;
DROP TRIGGER audit_products_delete;

CREATE TRIGGER audit_products_insert AFTER INSERT ON products
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'products', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'name', NEW.name, 'category', NEW.category, 'description', NEW.description, 'price', NEW.price, 'cost', NEW.cost, 'income_account_id', NEW.income_account_id, 'taxable', NEW.taxable, 'tax_code', NEW.tax_code, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_products_update AFTER UPDATE ON products
WHEN json_object('id', OLD.id, 'name', OLD.name, 'category', OLD.category, 'description', OLD.description, 'price', OLD.price, 'cost', OLD.cost, 'income_account_id', OLD.income_account_id, 'taxable', OLD.taxable, 'tax_code', OLD.tax_code, 'is_active', OLD.is_active) IS NOT json_object('id', NEW.id, 'name', NEW.name, 'category', NEW.category, 'description', NEW.description, 'price', NEW.price, 'cost', NEW.cost, 'income_account_id', NEW.income_account_id, 'taxable', NEW.taxable, 'tax_code', NEW.tax_code, 'is_active', NEW.is_active)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'products', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'name', OLD.name, 'category', OLD.category, 'description', OLD.description, 'price', OLD.price, 'cost', OLD.cost, 'income_account_id', OLD.income_account_id, 'taxable', OLD.taxable, 'tax_code', OLD.tax_code, 'is_active', OLD.is_active),
    json_object('id', NEW.id, 'name', NEW.name, 'category', NEW.category, 'description', NEW.description, 'price', NEW.price, 'cost', NEW.cost, 'income_account_id', NEW.income_account_id, 'taxable', NEW.taxable, 'tax_code', NEW.tax_code, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_products_delete AFTER DELETE ON products
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'products', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'name', OLD.name, 'category', OLD.category, 'description', OLD.description, 'price', OLD.price, 'cost', OLD.cost, 'income_account_id', OLD.income_account_id, 'taxable', OLD.taxable, 'tax_code', OLD.tax_code, 'is_active', OLD.is_active),
    NULL);
END;
