-- description: service cost account
-- Services: the expense account their costs are recorded in.
ALTER TABLE products ADD COLUMN cost_account_id INTEGER REFERENCES accounts (id) ON DELETE SET NULL;
