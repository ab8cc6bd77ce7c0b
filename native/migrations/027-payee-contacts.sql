-- description: payee contacts
-- People at a customer or vendor: who to call, and who invoices go to.
CREATE TABLE payee_contacts (
  id INTEGER PRIMARY KEY,
  payee_id INTEGER NOT NULL REFERENCES payees (id) ON DELETE CASCADE,
  name TEXT NOT NULL,
  title TEXT,
  email TEXT,
  phone TEXT,
  gets_invoices INTEGER NOT NULL DEFAULT 0 CHECK (gets_invoices IN (0, 1)),
  notes TEXT,
  position INTEGER NOT NULL DEFAULT 0
);

CREATE INDEX idx_payee_contacts_payee ON payee_contacts (payee_id, position);

CREATE TRIGGER audit_payee_contacts_insert AFTER INSERT ON payee_contacts
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payee_contacts', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'name', NEW.name, 'title', NEW.title, 'email', NEW.email, 'phone', NEW.phone, 'gets_invoices', NEW.gets_invoices, 'notes', NEW.notes));
END;

CREATE TRIGGER audit_payee_contacts_update AFTER UPDATE ON payee_contacts
WHEN json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'name', OLD.name, 'title', OLD.title, 'email', OLD.email, 'phone', OLD.phone, 'gets_invoices', OLD.gets_invoices, 'notes', OLD.notes) IS NOT json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'name', NEW.name, 'title', NEW.title, 'email', NEW.email, 'phone', NEW.phone, 'gets_invoices', NEW.gets_invoices, 'notes', NEW.notes)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payee_contacts', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'name', OLD.name, 'title', OLD.title, 'email', OLD.email, 'phone', OLD.phone, 'gets_invoices', OLD.gets_invoices, 'notes', OLD.notes),
    json_object('id', NEW.id, 'payee_id', NEW.payee_id, 'name', NEW.name, 'title', NEW.title, 'email', NEW.email, 'phone', NEW.phone, 'gets_invoices', NEW.gets_invoices, 'notes', NEW.notes));
END;

CREATE TRIGGER audit_payee_contacts_delete AFTER DELETE ON payee_contacts
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'payee_contacts', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'payee_id', OLD.payee_id, 'name', OLD.name, 'title', OLD.title, 'email', OLD.email, 'phone', OLD.phone, 'gets_invoices', OLD.gets_invoices, 'notes', OLD.notes),
    NULL);
END;
