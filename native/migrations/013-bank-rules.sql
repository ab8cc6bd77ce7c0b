-- description: bank rules
-- How imported lines are categorised: lower positions run first, the first match wins.
CREATE TABLE bank_rules (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL,
  position INTEGER NOT NULL DEFAULT 0,
  account_id INTEGER REFERENCES accounts (id),
  direction TEXT NOT NULL DEFAULT 'any' CHECK (direction IN ('any', 'out', 'in')),
  match_type TEXT NOT NULL DEFAULT 'contains' CHECK (match_type IN ('contains', 'starts', 'equals')),
  match_text TEXT NOT NULL,
  amount_min INTEGER,
  amount_max INTEGER,
  payee_id INTEGER REFERENCES payees (id),
  category_id INTEGER REFERENCES accounts (id),
  memo TEXT,
  auto_add INTEGER NOT NULL DEFAULT 0 CHECK (auto_add IN (0, 1)),
  is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1)),
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_bank_rules_position ON bank_rules (position, id);

CREATE TRIGGER audit_bank_rules_insert AFTER INSERT ON bank_rules
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'bank_rules', NEW.id, NULL, 'insert',
    NULL,
    json_object('id', NEW.id, 'name', NEW.name, 'position', NEW.position, 'account_id', NEW.account_id, 'direction', NEW.direction, 'match_type', NEW.match_type, 'match_text', NEW.match_text, 'amount_min', NEW.amount_min, 'amount_max', NEW.amount_max, 'payee_id', NEW.payee_id, 'category_id', NEW.category_id, 'memo', NEW.memo, 'auto_add', NEW.auto_add, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_bank_rules_update AFTER UPDATE ON bank_rules
WHEN json_object('id', OLD.id, 'name', OLD.name, 'position', OLD.position, 'account_id', OLD.account_id, 'direction', OLD.direction, 'match_type', OLD.match_type, 'match_text', OLD.match_text, 'amount_min', OLD.amount_min, 'amount_max', OLD.amount_max, 'payee_id', OLD.payee_id, 'category_id', OLD.category_id, 'memo', OLD.memo, 'auto_add', OLD.auto_add, 'is_active', OLD.is_active) IS NOT json_object('id', NEW.id, 'name', NEW.name, 'position', NEW.position, 'account_id', NEW.account_id, 'direction', NEW.direction, 'match_type', NEW.match_type, 'match_text', NEW.match_text, 'amount_min', NEW.amount_min, 'amount_max', NEW.amount_max, 'payee_id', NEW.payee_id, 'category_id', NEW.category_id, 'memo', NEW.memo, 'auto_add', NEW.auto_add, 'is_active', NEW.is_active)
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'bank_rules', NEW.id, NULL, 'update',
    json_object('id', OLD.id, 'name', OLD.name, 'position', OLD.position, 'account_id', OLD.account_id, 'direction', OLD.direction, 'match_type', OLD.match_type, 'match_text', OLD.match_text, 'amount_min', OLD.amount_min, 'amount_max', OLD.amount_max, 'payee_id', OLD.payee_id, 'category_id', OLD.category_id, 'memo', OLD.memo, 'auto_add', OLD.auto_add, 'is_active', OLD.is_active),
    json_object('id', NEW.id, 'name', NEW.name, 'position', NEW.position, 'account_id', NEW.account_id, 'direction', NEW.direction, 'match_type', NEW.match_type, 'match_text', NEW.match_text, 'amount_min', NEW.amount_min, 'amount_max', NEW.amount_max, 'payee_id', NEW.payee_id, 'category_id', NEW.category_id, 'memo', NEW.memo, 'auto_add', NEW.auto_add, 'is_active', NEW.is_active));
END;

CREATE TRIGGER audit_bank_rules_delete AFTER DELETE ON bank_rules
BEGIN
  INSERT INTO audit_log (user_name, table_name, row_id, txn_id, action, old_values, new_values)
  VALUES (
    (SELECT user_name FROM company WHERE id = 1),
    'bank_rules', OLD.id, NULL, 'delete',
    json_object('id', OLD.id, 'name', OLD.name, 'position', OLD.position, 'account_id', OLD.account_id, 'direction', OLD.direction, 'match_type', OLD.match_type, 'match_text', OLD.match_text, 'amount_min', OLD.amount_min, 'amount_max', OLD.amount_max, 'payee_id', OLD.payee_id, 'category_id', OLD.category_id, 'memo', OLD.memo, 'auto_add', OLD.auto_add, 'is_active', OLD.is_active),
    NULL);
END;
