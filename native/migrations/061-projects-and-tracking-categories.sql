-- description: projects and tracking categories
-- A job for a customer, for profit per job and re-billing its costs.
CREATE TABLE projects (
  id INTEGER PRIMARY KEY,
  customer_id INTEGER NOT NULL REFERENCES payees (id),
  name TEXT NOT NULL CHECK (trim(name) <> ''),
  status TEXT NOT NULL DEFAULT 'active' CHECK (status IN ('active', 'done')),
  notes TEXT,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  UNIQUE (customer_id, name)
);

CREATE INDEX idx_projects_customer ON projects (customer_id);

-- At most two categories the business names itself; category 1 fills splits.track1_id,
-- category 2 track2_id.
CREATE TABLE tracking_categories (
  id INTEGER PRIMARY KEY,
  position INTEGER NOT NULL UNIQUE CHECK (position IN (1, 2)),
  name TEXT NOT NULL CHECK (trim(name) <> '')
);

CREATE TABLE tracking_options (
  id INTEGER PRIMARY KEY,
  category_id INTEGER NOT NULL REFERENCES tracking_categories (id) ON DELETE CASCADE,
  name TEXT NOT NULL CHECK (trim(name) <> ''),
  is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
  UNIQUE (category_id, name)
);

ALTER TABLE splits ADD COLUMN project_id INTEGER REFERENCES projects (id);
ALTER TABLE splits ADD COLUMN track1_id INTEGER REFERENCES tracking_options (id);
ALTER TABLE splits ADD COLUMN track2_id INTEGER REFERENCES tracking_options (id);
-- An expense or bill line billable to this customer, and the invoice that billed it.
ALTER TABLE splits ADD COLUMN billable_customer_id INTEGER REFERENCES payees (id);
ALTER TABLE splits ADD COLUMN billed_invoice_id INTEGER REFERENCES transactions (id) ON DELETE SET NULL;

CREATE INDEX idx_splits_project ON splits (project_id) WHERE project_id IS NOT NULL;
CREATE INDEX idx_splits_track1 ON splits (track1_id) WHERE track1_id IS NOT NULL;
CREATE INDEX idx_splits_track2 ON splits (track2_id) WHERE track2_id IS NOT NULL;
CREATE INDEX idx_splits_billable ON splits (billable_customer_id) WHERE billable_customer_id IS NOT NULL;
CREATE INDEX idx_splits_billed ON splits (billed_invoice_id) WHERE billed_invoice_id IS NOT NULL;

CREATE TRIGGER audit_projects_insert AFTER INSERT ON projects
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'projects', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'customer_id', NEW.customer_id, 'name', NEW.name, 'status', NEW.status, 'notes', NEW.notes));
END;

CREATE TRIGGER audit_projects_update AFTER UPDATE ON projects
WHEN json_object('id', OLD.id, 'customer_id', OLD.customer_id, 'name', OLD.name, 'status', OLD.status, 'notes', OLD.notes) IS NOT json_object('id', NEW.id, 'customer_id', NEW.customer_id, 'name', NEW.name, 'status', NEW.status, 'notes', NEW.notes)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'projects', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'customer_id', OLD.customer_id, 'name', OLD.name, 'status', OLD.status, 'notes', OLD.notes),
    json_object('id', NEW.id, 'customer_id', NEW.customer_id, 'name', NEW.name, 'status', NEW.status, 'notes', NEW.notes));
END;

CREATE TRIGGER audit_projects_delete AFTER DELETE ON projects
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'projects', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'customer_id', OLD.customer_id, 'name', OLD.name, 'status', OLD.status, 'notes', OLD.notes),
    NULL);
END;

CREATE TRIGGER audit_tracking_categories_insert AFTER INSERT ON tracking_categories
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'tracking_categories', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'position', NEW.position, 'name', NEW.name));
END;

CREATE TRIGGER audit_tracking_categories_update AFTER UPDATE ON tracking_categories
WHEN json_object('id', OLD.id, 'position', OLD.position, 'name', OLD.name) IS NOT json_object('id', NEW.id, 'position', NEW.position, 'name', NEW.name)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'tracking_categories', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'position', OLD.position, 'name', OLD.name),
    json_object('id', NEW.id, 'position', NEW.position, 'name', NEW.name));
END;

CREATE TRIGGER audit_tracking_categories_delete AFTER DELETE ON tracking_categories
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'tracking_categories', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'position', OLD.position, 'name', OLD.name),
    NULL);
END;

CREATE TRIGGER audit_tracking_options_insert AFTER INSERT ON tracking_options
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'tracking_options', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'category_id', NEW.category_id, 'name', NEW.name, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_tracking_options_update AFTER UPDATE ON tracking_options
WHEN json_object('id', OLD.id, 'category_id', OLD.category_id, 'name', OLD.name, 'is_active', OLD.is_active) IS NOT json_object('id', NEW.id, 'category_id', NEW.category_id, 'name', NEW.name, 'is_active', NEW.is_active)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'tracking_options', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'category_id', OLD.category_id, 'name', OLD.name, 'is_active', OLD.is_active),
    json_object('id', NEW.id, 'category_id', NEW.category_id, 'name', NEW.name, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_tracking_options_delete AFTER DELETE ON tracking_options
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'tracking_options', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'category_id', OLD.category_id, 'name', OLD.name, 'is_active', OLD.is_active),
    NULL);
END;
