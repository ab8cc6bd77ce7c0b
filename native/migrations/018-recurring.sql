-- description: recurring
-- Recurring transactions: a template (a saved transaction without its date and invoice
-- number, as JSON) and a schedule.
CREATE TABLE recurring (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  kind TEXT NOT NULL,
  template TEXT NOT NULL,
  frequency TEXT NOT NULL CHECK (frequency IN ('weekly', 'monthly', 'quarterly', 'yearly')),
  interval_count INTEGER NOT NULL DEFAULT 1 CHECK (interval_count >= 1),
  start_date TEXT NOT NULL,
  next_date TEXT NOT NULL,
  end_date TEXT,
  remaining INTEGER,
  mode TEXT NOT NULL DEFAULT 'remind' CHECK (mode IN ('auto', 'remind')),
  is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_recurring_next ON recurring (is_active, next_date);

CREATE TRIGGER audit_recurring_insert AFTER INSERT ON recurring
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'recurring', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'name', NEW.name, 'kind', NEW.kind, 'frequency', NEW.frequency, 'interval_count', NEW.interval_count, 'start_date', NEW.start_date, 'next_date', NEW.next_date, 'end_date', NEW.end_date, 'remaining', NEW.remaining, 'mode', NEW.mode, 'is_active', NEW.is_active, 'template', NEW.template));
END;

CREATE TRIGGER audit_recurring_update AFTER UPDATE ON recurring
WHEN json_object('id', OLD.id, 'name', OLD.name, 'kind', OLD.kind, 'frequency', OLD.frequency, 'interval_count', OLD.interval_count, 'start_date', OLD.start_date, 'next_date', OLD.next_date, 'end_date', OLD.end_date, 'remaining', OLD.remaining, 'mode', OLD.mode, 'is_active', OLD.is_active, 'template', OLD.template) IS NOT json_object('id', NEW.id, 'name', NEW.name, 'kind', NEW.kind, 'frequency', NEW.frequency, 'interval_count', NEW.interval_count, 'start_date', NEW.start_date, 'next_date', NEW.next_date, 'end_date', NEW.end_date, 'remaining', NEW.remaining, 'mode', NEW.mode, 'is_active', NEW.is_active, 'template', NEW.template)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'recurring', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'name', OLD.name, 'kind', OLD.kind, 'frequency', OLD.frequency, 'interval_count', OLD.interval_count, 'start_date', OLD.start_date, 'next_date', OLD.next_date, 'end_date', OLD.end_date, 'remaining', OLD.remaining, 'mode', OLD.mode, 'is_active', OLD.is_active, 'template', OLD.template),
    json_object('id', NEW.id, 'name', NEW.name, 'kind', NEW.kind, 'frequency', NEW.frequency, 'interval_count', NEW.interval_count, 'start_date', NEW.start_date, 'next_date', NEW.next_date, 'end_date', NEW.end_date, 'remaining', NEW.remaining, 'mode', NEW.mode, 'is_active', NEW.is_active, 'template', NEW.template));
END;

CREATE TRIGGER audit_recurring_delete AFTER DELETE ON recurring
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'recurring', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'name', OLD.name, 'kind', OLD.kind, 'frequency', OLD.frequency, 'interval_count', OLD.interval_count, 'start_date', OLD.start_date, 'next_date', OLD.next_date, 'end_date', OLD.end_date, 'remaining', OLD.remaining, 'mode', OLD.mode, 'is_active', OLD.is_active, 'template', OLD.template),
    NULL);
END;
