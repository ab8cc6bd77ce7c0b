-- description: checks to print
-- Checks marked "Print later", waiting to be printed on check paper.
CREATE TABLE checks_to_print (
  transaction_id INTEGER PRIMARY KEY REFERENCES transactions (id) ON DELETE CASCADE
);

CREATE TRIGGER audit_checks_to_print_insert AFTER INSERT ON checks_to_print
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'checks_to_print', NEW.transaction_id, NEW.transaction_id, 'insert',
    NULL,
    json_object('transaction_id', NEW.transaction_id));
END;

CREATE TRIGGER audit_checks_to_print_delete AFTER DELETE ON checks_to_print
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'checks_to_print', OLD.transaction_id, OLD.transaction_id, 'delete',
    json_object('transaction_id', OLD.transaction_id),
    NULL);
END;
