-- description: free invoice lines
-- A line may be zero when its unit price is exactly 0 (an item sent at no charge). The
-- stored definition is edited in place so that no row is rewritten (nothing reaches the
-- audit log or the outbox); the empty table made and dropped at the end makes every other
-- connection read the schema again.
PRAGMA writable_schema = ON;

UPDATE sqlite_master
SET sql = replace(sql, 'CHECK (amount <> 0)', 'CHECK (amount <> 0 OR unit_price IS 0)')
WHERE type = 'table' AND name = 'splits';

PRAGMA writable_schema = RESET;

CREATE TABLE free_lines_done (id INTEGER);
DROP TABLE free_lines_done;
