-- description: attachments
-- Files attached to transactions; the files themselves live in the attachments folder
-- beside the company file, named by a hash of their contents.
CREATE TABLE attachments (
  id INTEGER PRIMARY KEY,
  transaction_id INTEGER NOT NULL REFERENCES transactions (id) ON DELETE CASCADE,
  file_name TEXT NOT NULL,
  stored_name TEXT NOT NULL,
  size INTEGER NOT NULL,
  added_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_attachments_transaction ON attachments (transaction_id);

CREATE TRIGGER audit_attachments_insert AFTER INSERT ON attachments
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'attachments', NEW.id, NEW.transaction_id, 'insert',
    NULL,
    json_object('id', NEW.id, 'transaction_id', NEW.transaction_id, 'file_name', NEW.file_name, 'size', NEW.size));
END;

CREATE TRIGGER audit_attachments_delete AFTER DELETE ON attachments
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'attachments', OLD.id, OLD.transaction_id, 'delete',
    json_object('id', OLD.id, 'transaction_id', OLD.transaction_id, 'file_name', OLD.file_name, 'size', OLD.size),
    NULL);
END;
