-- description: item kinds and builds
-- "service" has no stock; "product" is sold; "material" is bought and used.
ALTER TABLE products ADD COLUMN kind TEXT NOT NULL DEFAULT 'product' CHECK (kind IN ('service', 'product', 'material'));

UPDATE products SET kind = 'service' WHERE no_material_cost = 1;

-- A product's build: the materials one unit uses.
CREATE TABLE product_components (
  id INTEGER PRIMARY KEY,
  product_id INTEGER NOT NULL REFERENCES products (id) ON DELETE CASCADE,
  material_id INTEGER NOT NULL REFERENCES products (id),
  quantity REAL NOT NULL CHECK (quantity > 0),
  UNIQUE (product_id, material_id),
  CHECK (product_id <> material_id)
);

CREATE INDEX idx_product_components_material ON product_components (material_id);

CREATE TRIGGER audit_product_components_insert AFTER INSERT ON product_components
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'product_components', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'product_id', NEW.product_id, 'material_id', NEW.material_id, 'quantity', NEW.quantity));
END;

CREATE TRIGGER audit_product_components_update AFTER UPDATE ON product_components
WHEN (OLD.quantity IS NOT NEW.quantity OR OLD.material_id IS NOT NEW.material_id)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'product_components', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'product_id', OLD.product_id, 'material_id', OLD.material_id, 'quantity', OLD.quantity),
    json_object('id', NEW.id, 'product_id', NEW.product_id, 'material_id', NEW.material_id, 'quantity', NEW.quantity));
END;

CREATE TRIGGER audit_product_components_delete AFTER DELETE ON product_components
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'product_components', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'product_id', OLD.product_id, 'material_id', OLD.material_id, 'quantity', OLD.quantity),
    NULL);
END;
