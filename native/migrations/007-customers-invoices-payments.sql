-- description: customers, invoices, payments
ALTER TABLE payees ADD COLUMN is_customer INTEGER NOT NULL DEFAULT 0 CHECK (is_customer IN (0, 1));
ALTER TABLE payees ADD COLUMN is_vendor INTEGER NOT NULL DEFAULT 0 CHECK (is_vendor IN (0, 1));
ALTER TABLE payees ADD COLUMN email TEXT;
ALTER TABLE payees ADD COLUMN phone TEXT;
ALTER TABLE payees ADD COLUMN address TEXT;
ALTER TABLE payees ADD COLUMN terms_days INTEGER;
ALTER TABLE payees ADD COLUMN notes TEXT;

ALTER TABLE transactions ADD COLUMN due_date TEXT;

-- Invoice numbers are unique among invoices, and only there.
CREATE UNIQUE INDEX idx_invoice_number ON transactions (reference) WHERE kind = 'invoice';

ALTER TABLE splits ADD COLUMN quantity REAL;
ALTER TABLE splits ADD COLUMN unit_price INTEGER;

-- Which documents a payment settles, and how much of each.
CREATE TABLE payment_applications (
  payment_id INTEGER NOT NULL REFERENCES transactions (id) ON DELETE CASCADE,
  invoice_id INTEGER NOT NULL REFERENCES transactions (id) ON DELETE RESTRICT,
  amount INTEGER NOT NULL CHECK (amount > 0),
  PRIMARY KEY (payment_id, invoice_id)
);

CREATE INDEX idx_applications_invoice ON payment_applications (invoice_id);
