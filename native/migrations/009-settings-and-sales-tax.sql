-- description: settings and sales tax
CREATE TABLE settings (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE tax_rates (
  id INTEGER PRIMARY KEY,
  name TEXT NOT NULL UNIQUE COLLATE NOCASE,
  rate_ppm INTEGER NOT NULL CHECK (rate_ppm BETWEEN 0 AND 1000000),
  account_id INTEGER NOT NULL REFERENCES accounts (id),
  is_active INTEGER NOT NULL DEFAULT 1 CHECK (is_active IN (0, 1))
);

ALTER TABLE splits ADD COLUMN taxable INTEGER CHECK (taxable IN (0, 1));
ALTER TABLE splits ADD COLUMN tax_rate_id INTEGER REFERENCES tax_rates (id);

ALTER TABLE payees ADD COLUMN tax_exempt INTEGER NOT NULL DEFAULT 0 CHECK (tax_exempt IN (0, 1));
ALTER TABLE payees ADD COLUMN tax_rate_id INTEGER REFERENCES tax_rates (id);
