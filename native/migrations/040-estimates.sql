-- description: estimates
-- Estimates are priced like invoices but are not in the books; their lines are kept as
-- JSON in an invoice's shape.
CREATE TABLE estimates (
  id INTEGER PRIMARY KEY,
  number TEXT NOT NULL,
  payee_id INTEGER REFERENCES payees (id),
  date TEXT NOT NULL,
  expires TEXT,
  status TEXT NOT NULL DEFAULT 'open' CHECK (status IN ('open', 'accepted', 'declined')),
  memo TEXT,
  splits TEXT NOT NULL,
  total INTEGER NOT NULL DEFAULT 0,
  invoice_id INTEGER REFERENCES transactions (id) ON DELETE SET NULL,
  created_at TEXT NOT NULL DEFAULT (datetime('now')),
  updated_at TEXT NOT NULL DEFAULT (datetime('now'))
);

CREATE INDEX idx_estimates_payee ON estimates (payee_id, date);
