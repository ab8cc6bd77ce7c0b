-- description: protected fields
-- When sensitive fields are protected: the id of the company key, and a known value
-- encrypted with it to tell a right key from a wrong one.
ALTER TABLE company ADD COLUMN key_id TEXT;
ALTER TABLE company ADD COLUMN key_check TEXT;

-- The company key in lock boxes, locked with a password and with a recovery key.
CREATE TABLE key_holders (
  id INTEGER PRIMARY KEY,
  kind TEXT NOT NULL CHECK (kind IN ('account', 'password', 'recovery')),
  label TEXT,
  salt TEXT NOT NULL,
  wrapped_key TEXT NOT NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

-- Salt and wrapped key never reach the audit log.
CREATE TRIGGER audit_key_holders_insert AFTER INSERT ON key_holders
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'key_holders', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'kind', NEW.kind, 'label', NEW.label));
END;

CREATE TRIGGER audit_key_holders_delete AFTER DELETE ON key_holders
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'key_holders', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'kind', OLD.kind, 'label', OLD.label),
    NULL);
END;
