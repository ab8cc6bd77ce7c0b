-- description: stock moves
-- Every movement of stock, each belonging to a transaction; re-costed in date order
-- whenever anything before it changes.
CREATE TABLE stock_moves (
  id INTEGER PRIMARY KEY,
  transaction_id INTEGER NOT NULL REFERENCES transactions (id) ON DELETE CASCADE,
  position INTEGER NOT NULL,
  product_id INTEGER NOT NULL REFERENCES products (id),
  kind TEXT NOT NULL CHECK (kind IN ('purchase', 'sale', 'build_in', 'build_out', 'adjust', 'opening')),
  quantity REAL NOT NULL,
  value INTEGER NOT NULL DEFAULT 0,
  build_of INTEGER,
  offset_account_id INTEGER REFERENCES accounts (id)
);

CREATE INDEX idx_stock_moves_product ON stock_moves (product_id);
CREATE INDEX idx_stock_moves_txn ON stock_moves (transaction_id, position);

-- 1 = a line written by stock moves, never typed by a person.
ALTER TABLE splits ADD COLUMN stock_cost INTEGER NOT NULL DEFAULT 0 CHECK (stock_cost IN (0, 1));
