-- description: bank feed accounts without a key to bank feeds
-- Bank feed accounts are shared with the other computers of a company, but the bank
-- logins they belong to (bank_feeds) stay on the computer that made them: a row from
-- another computer names a login this file doesn't have, and its foreign key refused it.
-- SQLite cannot drop a foreign key in place, so the table is made again without it.
CREATE TABLE bank_feed_accounts_new (
  provider_account_id TEXT PRIMARY KEY,
  connection_id INTEGER NOT NULL,
  account_id INTEGER REFERENCES accounts (id) ON DELETE SET NULL,
  name TEXT NOT NULL,
  mask TEXT,
  start_date TEXT
);

INSERT INTO bank_feed_accounts_new (provider_account_id, connection_id, account_id, name, mask, start_date)
SELECT provider_account_id, connection_id, account_id, name, mask, start_date
FROM bank_feed_accounts;

DROP TABLE bank_feed_accounts;

ALTER TABLE bank_feed_accounts_new RENAME TO bank_feed_accounts;

-- An account here takes downloads from at most one bank account.
CREATE UNIQUE INDEX idx_bank_feed_accounts_account ON bank_feed_accounts (account_id)
  WHERE account_id IS NOT NULL;
