-- description: purchase orders
-- What was ordered from a vendor; not in the books until billed.
CREATE TABLE purchase_orders (
  id INTEGER PRIMARY KEY,
  number TEXT NOT NULL CHECK (trim(number) <> ''),
  vendor_id INTEGER NOT NULL REFERENCES payees (id),
  date TEXT NOT NULL CHECK (date GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  expected TEXT,
  ship_to TEXT,
  memo TEXT,
  status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'closed')),
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (number)
);

CREATE INDEX idx_purchase_orders_vendor ON purchase_orders (vendor_id, date);

CREATE TABLE purchase_order_lines (
  id INTEGER PRIMARY KEY,
  po_id INTEGER NOT NULL REFERENCES purchase_orders (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  product_id INTEGER REFERENCES products (id),
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  description TEXT,
  quantity REAL NOT NULL CHECK (quantity > 0),
  unit_cost INTEGER NOT NULL CHECK (unit_cost >= 0),
  project_id INTEGER REFERENCES projects (id),
  track1_id INTEGER REFERENCES tracking_options (id),
  track2_id INTEGER REFERENCES tracking_options (id),
  billable_customer_id INTEGER REFERENCES payees (id)
);

CREATE INDEX idx_po_lines_po ON purchase_order_lines (po_id, position);

-- A bill or expense line made from a purchase order line (not a foreign key), and how
-- many of it the line bills.
ALTER TABLE splits ADD COLUMN po_line_id INTEGER;
ALTER TABLE splits ADD COLUMN po_quantity REAL;

CREATE INDEX idx_splits_po_line ON splits (po_line_id) WHERE po_line_id IS NOT NULL;

CREATE TRIGGER audit_purchase_orders_insert AFTER INSERT ON purchase_orders
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'purchase_orders', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'number', NEW.number, 'vendor_id', NEW.vendor_id, 'date', NEW.date, 'expected', NEW.expected, 'status', NEW.status, 'memo', NEW.memo));
END;

CREATE TRIGGER audit_purchase_orders_update AFTER UPDATE ON purchase_orders
WHEN json_object('number', OLD.number, 'vendor_id', OLD.vendor_id, 'date', OLD.date, 'expected', OLD.expected, 'ship_to', OLD.ship_to, 'status', OLD.status, 'memo', OLD.memo) IS NOT json_object('number', NEW.number, 'vendor_id', NEW.vendor_id, 'date', NEW.date, 'expected', NEW.expected, 'ship_to', NEW.ship_to, 'status', NEW.status, 'memo', NEW.memo)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'purchase_orders', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'number', OLD.number, 'vendor_id', OLD.vendor_id, 'date', OLD.date, 'expected', OLD.expected, 'status', OLD.status, 'memo', OLD.memo),
    json_object('id', NEW.id, 'number', NEW.number, 'vendor_id', NEW.vendor_id, 'date', NEW.date, 'expected', NEW.expected, 'status', NEW.status, 'memo', NEW.memo));
END;

CREATE TRIGGER audit_purchase_orders_delete AFTER DELETE ON purchase_orders
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'purchase_orders', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'number', OLD.number, 'vendor_id', OLD.vendor_id, 'date', OLD.date, 'status', OLD.status),
    NULL);
END;

CREATE TRIGGER audit_po_lines_insert AFTER INSERT ON purchase_order_lines
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'purchase_order_lines', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'po_id', NEW.po_id, 'product_id', NEW.product_id, 'account_id', NEW.account_id, 'description', NEW.description, 'quantity', NEW.quantity, 'unit_cost', NEW.unit_cost));
END;

CREATE TRIGGER audit_po_lines_update AFTER UPDATE ON purchase_order_lines
WHEN json_object('product_id', OLD.product_id, 'account_id', OLD.account_id, 'description', OLD.description, 'quantity', OLD.quantity, 'unit_cost', OLD.unit_cost) IS NOT json_object('product_id', NEW.product_id, 'account_id', NEW.account_id, 'description', NEW.description, 'quantity', NEW.quantity, 'unit_cost', NEW.unit_cost)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'purchase_order_lines', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'po_id', OLD.po_id, 'product_id', OLD.product_id, 'account_id', OLD.account_id, 'description', OLD.description, 'quantity', OLD.quantity, 'unit_cost', OLD.unit_cost),
    json_object('id', NEW.id, 'po_id', NEW.po_id, 'product_id', NEW.product_id, 'account_id', NEW.account_id, 'description', NEW.description, 'quantity', NEW.quantity, 'unit_cost', NEW.unit_cost));
END;

CREATE TRIGGER audit_po_lines_delete AFTER DELETE ON purchase_order_lines
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'purchase_order_lines', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'po_id', OLD.po_id, 'description', OLD.description, 'quantity', OLD.quantity, 'unit_cost', OLD.unit_cost),
    NULL);
END;
