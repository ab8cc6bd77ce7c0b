-- description: payee default category
ALTER TABLE payees ADD COLUMN default_account_id INTEGER REFERENCES accounts (id);
