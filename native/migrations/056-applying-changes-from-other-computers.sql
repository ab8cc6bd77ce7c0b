-- description: applying changes from other computers
-- What a row was before the change, so this computer's unsent changes can be undone while
-- others' are applied first, then redone on top.
ALTER TABLE sync_outbox ADD COLUMN old_values TEXT;

ALTER TABLE sync_state ADD COLUMN last_seq INTEGER;
ALTER TABLE sync_state ADD COLUMN snapshot_seq INTEGER;

-- Rows merged into another because two computers made the same thing.
CREATE TABLE sync_aliases (
  table_name TEXT NOT NULL,
  from_id INTEGER NOT NULL,
  to_id INTEGER NOT NULL,
  PRIMARY KEY (table_name, from_id)
);

-- Changes from other computers changed here to fit this file's unique rules.
CREATE TABLE sync_adjustments (
  id INTEGER PRIMARY KEY,
  seq INTEGER,
  table_name TEXT NOT NULL,
  row_id INTEGER,
  detail TEXT NOT NULL,
  at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

-- company.user_name is the person at this computer (or the author of a change being
-- applied); changing it alone is not a change to the company.
DROP TRIGGER audit_company_update;

CREATE TRIGGER audit_company_update AFTER UPDATE ON company
WHEN json_object('name', OLD.name, 'address', OLD.address, 'email', OLD.email, 'phone', OLD.phone) IS NOT json_object('name', NEW.name, 'address', NEW.address, 'email', NEW.email, 'phone', NEW.phone)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'company', NEW.id, NULL, 'update',
    json_object('name', OLD.name, 'address', OLD.address, 'email', OLD.email, 'phone', OLD.phone),
    json_object('name', NEW.name, 'address', NEW.address, 'email', NEW.email, 'phone', NEW.phone));
END;
