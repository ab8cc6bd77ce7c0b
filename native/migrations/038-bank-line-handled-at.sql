-- description: bank line handled at
ALTER TABLE bank_lines ADD COLUMN handled_at TEXT;

UPDATE bank_lines SET handled_at = (
  SELECT transactions.created_at FROM transactions WHERE transactions.id = bank_lines.transaction_id
)
WHERE status IN ('added', 'matched');

-- Every way of handling a line records the time; sending it back to review clears it.
CREATE TRIGGER bank_lines_handled_at AFTER UPDATE OF status ON bank_lines
WHEN NEW.status IS NOT OLD.status
BEGIN
  UPDATE bank_lines
  SET handled_at = CASE WHEN NEW.status = 'new' THEN NULL ELSE datetime('now') END
  WHERE id = NEW.id;
END;
