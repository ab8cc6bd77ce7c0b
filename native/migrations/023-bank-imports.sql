-- description: bank imports
-- Each import of a bank or card file, so it can be undone while its lines wait for review.
CREATE TABLE bank_imports (
  id INTEGER PRIMARY KEY,
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  file_name TEXT NOT NULL,
  line_count INTEGER NOT NULL DEFAULT 0,
  imported_at TEXT NOT NULL DEFAULT (datetime('now'))
);

ALTER TABLE bank_lines ADD COLUMN import_id INTEGER REFERENCES bank_imports (id) ON DELETE SET NULL;
ALTER TABLE bank_lines ADD COLUMN category_hint TEXT;

CREATE INDEX idx_bank_lines_import ON bank_lines (import_id);

-- Lines that arrived before imports were kept: one import per account and minute.
INSERT INTO bank_imports (account_id, file_name, line_count, imported_at)
SELECT account_id, 'Earlier import', COUNT(*), MIN(imported_at)
FROM bank_lines
GROUP BY account_id, substr(imported_at, 1, 16)
ORDER BY MIN(imported_at), account_id;

UPDATE bank_lines SET import_id = (
  SELECT bank_imports.id FROM bank_imports
  WHERE bank_imports.account_id = bank_lines.account_id
    AND substr(bank_imports.imported_at, 1, 16) = substr(bank_lines.imported_at, 1, 16)
);
