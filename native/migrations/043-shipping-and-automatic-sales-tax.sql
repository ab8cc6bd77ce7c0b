-- description: shipping and automatic sales tax
ALTER TABLE transactions ADD COLUMN ship_to TEXT;
ALTER TABLE transactions ADD COLUMN delivery TEXT CHECK (delivery IN ('ship', 'deliver', 'carrier', 'pickup'));
ALTER TABLE transactions ADD COLUMN no_tax_reason TEXT;
ALTER TABLE transactions ADD COLUMN tax_state TEXT;

ALTER TABLE estimates ADD COLUMN ship_to TEXT;
ALTER TABLE estimates ADD COLUMN delivery TEXT;

-- The taxability code automatic sales tax looks the item up by; NULL = general goods.
ALTER TABLE products ADD COLUMN tax_code INTEGER;

-- Marks the one "Automatic" rate, whose amounts come from the address lookup.
ALTER TABLE tax_rates ADD COLUMN is_auto INTEGER NOT NULL DEFAULT 0 CHECK (is_auto IN (0, 1));
