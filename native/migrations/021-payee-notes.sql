-- description: payee notes
-- A running log of notes on a customer or vendor, with one level of replies.
CREATE TABLE payee_notes (
  id INTEGER PRIMARY KEY,
  payee_id INTEGER NOT NULL REFERENCES payees (id) ON DELETE CASCADE,
  parent_id INTEGER REFERENCES payee_notes (id) ON DELETE CASCADE,
  body TEXT NOT NULL,
  pinned INTEGER NOT NULL DEFAULT 0 CHECK (pinned IN (0, 1)),
  user_name TEXT NOT NULL DEFAULT '',
  created_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  updated_at TEXT
);

CREATE INDEX idx_payee_notes_payee ON payee_notes (payee_id, created_at);

CREATE TRIGGER audit_payee_notes_insert AFTER INSERT ON payee_notes
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payee_notes', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'parent_id', NEW.parent_id, 'body', NEW.body, 'pinned', NEW.pinned));
END;

CREATE TRIGGER audit_payee_notes_update AFTER UPDATE ON payee_notes
WHEN json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'parent_id', OLD.parent_id, 'body', OLD.body, 'pinned', OLD.pinned) IS NOT json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'parent_id', NEW.parent_id, 'body', NEW.body, 'pinned', NEW.pinned)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payee_notes', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'parent_id', OLD.parent_id, 'body', OLD.body, 'pinned', OLD.pinned),
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'parent_id', NEW.parent_id, 'body', NEW.body, 'pinned', NEW.pinned));
END;

CREATE TRIGGER audit_payee_notes_delete AFTER DELETE ON payee_notes
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payee_notes', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'parent_id', OLD.parent_id, 'body', OLD.body, 'pinned', OLD.pinned),
    NULL);
END;
