-- description: product cost history
-- Each product's estimated cost over time, so a sale counts at the cost in effect on its
-- date and past months don't change when the cost does.
CREATE TABLE product_costs (
  product_id INTEGER NOT NULL REFERENCES products (id) ON DELETE CASCADE,
  effective_from TEXT NOT NULL CHECK (effective_from GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]'),
  cost INTEGER,
  PRIMARY KEY (product_id, effective_from)
);

-- The history so far, from the audit log: the last change of a day wins.
INSERT OR REPLACE INTO product_costs (product_id, effective_from, cost)
SELECT row_id, date(at, 'localtime'), json_extract(new_values, '$.cost')
FROM audit_log
WHERE table_name = 'products'
  AND action IN ('insert', 'update')
  AND json_extract(new_values, '$.cost') IS NOT json_extract(old_values, '$.cost')
  AND row_id IN (SELECT id FROM products)
ORDER BY id;

-- Costs the history doesn't end with are in effect from today.
INSERT OR REPLACE INTO product_costs (product_id, effective_from, cost)
SELECT id, date('now', 'localtime'), cost
FROM products
WHERE cost IS NOT (SELECT product_costs.cost FROM product_costs
                   WHERE product_costs.product_id = products.id
                   ORDER BY product_costs.effective_from DESC LIMIT 1);

CREATE TRIGGER product_costs_on_insert AFTER INSERT ON products
WHEN NEW.cost IS NOT NULL
BEGIN
  INSERT OR REPLACE INTO product_costs (product_id, effective_from, cost)
  VALUES (NEW.id, date('now', 'localtime'), NEW.cost);
END;

-- A change entered with a date of its own writes the history first; the cost is then
-- already in effect and nothing is added here.
CREATE TRIGGER product_costs_on_update AFTER UPDATE OF cost ON products
WHEN NEW.cost IS NOT OLD.cost
  AND NEW.cost IS NOT (SELECT product_costs.cost FROM product_costs
                       WHERE product_costs.product_id = NEW.id
                         AND product_costs.effective_from <= date('now', 'localtime')
                       ORDER BY product_costs.effective_from DESC LIMIT 1)
BEGIN
  INSERT OR REPLACE INTO product_costs (product_id, effective_from, cost)
  VALUES (NEW.id, date('now', 'localtime'), NEW.cost);
END;
