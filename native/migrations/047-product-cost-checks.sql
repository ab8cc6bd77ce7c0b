-- description: product cost checks
ALTER TABLE products ADD COLUMN cost_checked_on TEXT;
ALTER TABLE products ADD COLUMN no_material_cost INTEGER NOT NULL DEFAULT 0 CHECK (no_material_cost IN (0, 1));

-- Setting or changing a cost, by hand or by import, counts as checking it
-- (dated by the computer's local calendar).
CREATE TRIGGER products_cost_checked_insert AFTER INSERT ON products
WHEN NEW.cost IS NOT NULL AND NEW.cost_checked_on IS NULL
BEGIN
  UPDATE products SET cost_checked_on = date('now', 'localtime') WHERE id = NEW.id;
END;

CREATE TRIGGER products_cost_checked_update AFTER UPDATE OF cost ON products
WHEN NEW.cost IS NOT OLD.cost
BEGIN
  UPDATE products SET cost_checked_on = date('now', 'localtime') WHERE id = NEW.id;
END;
