-- description: inventory counts
ALTER TABLE stock_moves ADD COLUMN reason TEXT;

-- An inventory count, kept like a reconciliation; the differences post as one adjustment.
CREATE TABLE inventory_counts (
  id INTEGER PRIMARY KEY,
  date TEXT NOT NULL,
  memo TEXT,
  transaction_id INTEGER REFERENCES transactions (id) ON DELETE SET NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE TABLE inventory_count_lines (
  id INTEGER PRIMARY KEY,
  count_id INTEGER NOT NULL REFERENCES inventory_counts (id) ON DELETE CASCADE,
  product_id INTEGER NOT NULL REFERENCES products (id),
  expected REAL NOT NULL,
  counted REAL NOT NULL
);

CREATE INDEX idx_inventory_count_lines_count ON inventory_count_lines (count_id);
