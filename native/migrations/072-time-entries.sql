-- description: time entries
-- Hours someone worked on a date, for a customer and project when it is their work.
CREATE TABLE time_entries (
  id INTEGER PRIMARY KEY,
  date TEXT NOT NULL,
  person_id INTEGER NOT NULL REFERENCES payees (id),
  customer_id INTEGER REFERENCES payees (id),
  project_id INTEGER REFERENCES projects (id),
  product_id INTEGER REFERENCES products (id),
  minutes INTEGER NOT NULL CHECK (minutes > 0),
  billable INTEGER NOT NULL DEFAULT 0 CHECK (billable IN (0, 1)),
  notes TEXT,
  billed_invoice_id INTEGER REFERENCES transactions (id) ON DELETE SET NULL,
  CHECK (billable = 0 OR customer_id IS NOT NULL)
);

CREATE INDEX idx_time_entries_person ON time_entries (person_id, date);
CREATE INDEX idx_time_entries_customer ON time_entries (customer_id) WHERE customer_id IS NOT NULL;
CREATE INDEX idx_time_entries_billed ON time_entries (billed_invoice_id) WHERE billed_invoice_id IS NOT NULL;

-- On an invoice line: the time entry it bills (not a foreign key).
ALTER TABLE splits ADD COLUMN billed_time_id INTEGER;

CREATE TRIGGER audit_time_entries_insert AFTER INSERT ON time_entries
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'time_entries', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'date', NEW.date, 'person_id', NEW.person_id, 'customer_id', NEW.customer_id, 'project_id', NEW.project_id, 'product_id', NEW.product_id, 'minutes', NEW.minutes, 'billable', NEW.billable, 'notes', NEW.notes, 'billed_invoice_id', NEW.billed_invoice_id));
END;

CREATE TRIGGER audit_time_entries_update AFTER UPDATE ON time_entries
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
  AND json_object('id', OLD.id, 'date', OLD.date, 'person_id', OLD.person_id, 'customer_id', OLD.customer_id, 'project_id', OLD.project_id, 'product_id', OLD.product_id, 'minutes', OLD.minutes, 'billable', OLD.billable, 'notes', OLD.notes, 'billed_invoice_id', OLD.billed_invoice_id) IS NOT json_object('id', NEW.id, 'date', NEW.date, 'person_id', NEW.person_id, 'customer_id', NEW.customer_id, 'project_id', NEW.project_id, 'product_id', NEW.product_id, 'minutes', NEW.minutes, 'billable', NEW.billable, 'notes', NEW.notes, 'billed_invoice_id', NEW.billed_invoice_id)
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'time_entries', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'date', OLD.date, 'person_id', OLD.person_id, 'customer_id', OLD.customer_id, 'project_id', OLD.project_id, 'product_id', OLD.product_id, 'minutes', OLD.minutes, 'billable', OLD.billable, 'notes', OLD.notes, 'billed_invoice_id', OLD.billed_invoice_id),
    json_object('id', NEW.id, 'date', NEW.date, 'person_id', NEW.person_id, 'customer_id', NEW.customer_id, 'project_id', NEW.project_id, 'product_id', NEW.product_id, 'minutes', NEW.minutes, 'billable', NEW.billable, 'notes', NEW.notes, 'billed_invoice_id', NEW.billed_invoice_id));
END;

CREATE TRIGGER audit_time_entries_delete AFTER DELETE ON time_entries
WHEN (SELECT replaying FROM sync_state WHERE id = 1) IS NOT 1
BEGIN
  INSERT INTO audit_log (at, user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    COALESCE((SELECT audit_at FROM sync_state WHERE id = 1), strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
    (SELECT user_name FROM company WHERE id = 1),
    'time_entries', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'date', OLD.date, 'person_id', OLD.person_id, 'customer_id', OLD.customer_id, 'project_id', OLD.project_id, 'product_id', OLD.product_id, 'minutes', OLD.minutes, 'billable', OLD.billable, 'notes', OLD.notes, 'billed_invoice_id', OLD.billed_invoice_id),
    NULL);
END;
