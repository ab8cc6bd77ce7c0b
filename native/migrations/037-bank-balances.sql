-- description: bank balances
-- The bank's own balance of each bank or card account, in the books' terms.
CREATE TABLE bank_balances (
  account_id INTEGER PRIMARY KEY REFERENCES accounts (id) ON DELETE CASCADE,
  amount INTEGER NOT NULL,
  as_of TEXT NOT NULL,
  source TEXT NOT NULL
);
