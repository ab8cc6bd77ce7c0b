-- description: products
CREATE TABLE products (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  description TEXT,
  price INTEGER,
  income_account_id INTEGER REFERENCES accounts (id),
  taxable INTEGER NOT NULL DEFAULT 1 CHECK (taxable IN (0, 1)),
  is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

ALTER TABLE splits ADD COLUMN product_id INTEGER REFERENCES products (id);

CREATE INDEX idx_splits_product ON splits (product_id) WHERE product_id IS NOT NULL;

CREATE TRIGGER audit_products_insert AFTER INSERT ON products
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'products', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'name', NEW.name, 'description', NEW.description, 'price', NEW.price, 'income_account_id', NEW.income_account_id, 'taxable', NEW.taxable, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_products_update AFTER UPDATE ON products
WHEN json_object('id', OLD.id, 'name', OLD.name, 'description', OLD.description, 'price', OLD.price, 'income_account_id', OLD.income_account_id, 'taxable', OLD.taxable, 'is_active', OLD.is_active) IS NOT json_object('id', NEW.id, 'name', NEW.name, 'description', NEW.description, 'price', NEW.price, 'income_account_id', NEW.income_account_id, 'taxable', NEW.taxable, 'is_active', NEW.is_active)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'products', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'name', OLD.name, 'description', OLD.description, 'price', OLD.price, 'income_account_id', OLD.income_account_id, 'taxable', OLD.taxable, 'is_active', OLD.is_active),
    json_object('id', NEW.id, 'name', NEW.name, 'description', NEW.description, 'price', NEW.price, 'income_account_id', NEW.income_account_id, 'taxable', NEW.taxable, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_products_delete AFTER DELETE ON products
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'products', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'name', OLD.name, 'description', OLD.description, 'price', OLD.price, 'income_account_id', OLD.income_account_id, 'taxable', OLD.taxable, 'is_active', OLD.is_active),
    NULL);
END;

DROP TRIGGER audit_splits_insert;
DROP TRIGGER audit_splits_update;
DROP TRIGGER audit_splits_delete;

CREATE TRIGGER audit_splits_insert AFTER INSERT ON splits
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'splits', NEW.id, NEW.transaction_id, 'insert',
    NULL,
    json_object('id', NEW.id, 'transaction_id', NEW.transaction_id, 'account_id', NEW.account_id, 'amount', NEW.amount, 'memo', NEW.memo, 'quantity', NEW.quantity, 'unit_price', NEW.unit_price, 'taxable', NEW.taxable, 'tax_rate_id', NEW.tax_rate_id, 'product_id', NEW.product_id));
END;

CREATE TRIGGER audit_splits_update AFTER UPDATE ON splits
WHEN json_object('id', OLD.id, 'transaction_id', OLD.transaction_id, 'account_id', OLD.account_id, 'amount', OLD.amount, 'memo', OLD.memo, 'quantity', OLD.quantity, 'unit_price', OLD.unit_price, 'taxable', OLD.taxable, 'tax_rate_id', OLD.tax_rate_id, 'product_id', OLD.product_id) IS NOT json_object('id', NEW.id, 'transaction_id', NEW.transaction_id, 'account_id', NEW.account_id, 'amount', NEW.amount, 'memo', NEW.memo, 'quantity', NEW.quantity, 'unit_price', NEW.unit_price, 'taxable', NEW.taxable, 'tax_rate_id', NEW.tax_rate_id, 'product_id', NEW.product_id)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'splits', NEW.id, NEW.transaction_id, 'update',
    json_object('id', OLD.id, 'transaction_id', OLD.transaction_id, 'account_id', OLD.account_id, 'amount', OLD.amount, 'memo', OLD.memo, 'quantity', OLD.quantity, 'unit_price', OLD.unit_price, 'taxable', OLD.taxable, 'tax_rate_id', OLD.tax_rate_id, 'product_id', OLD.product_id),
    json_object('id', NEW.id, 'transaction_id', NEW.transaction_id, 'account_id', NEW.account_id, 'amount', NEW.amount, 'memo', NEW.memo, 'quantity', NEW.quantity, 'unit_price', NEW.unit_price, 'taxable', NEW.taxable, 'tax_rate_id', NEW.tax_rate_id, 'product_id', NEW.product_id));
END;

CREATE TRIGGER audit_splits_delete AFTER DELETE ON splits
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'splits', OLD.id, OLD.transaction_id, 'delete',
    json_object('id', OLD.id, 'transaction_id', OLD.transaction_id, 'account_id', OLD.account_id, 'amount', OLD.amount, 'memo', OLD.memo, 'quantity', OLD.quantity, 'unit_price', OLD.unit_price, 'taxable', OLD.taxable, 'tax_rate_id', OLD.tax_rate_id, 'product_id', OLD.product_id),
    NULL);
END;
