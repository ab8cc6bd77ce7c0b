-- description: bank feeds
-- Bank logins used for downloads through the program's server, which keeps the logins;
-- this file keeps which of their accounts go where and its place in each login's lines.
CREATE TABLE bank_feeds (
  connection_id INTEGER PRIMARY KEY,
  institution TEXT NOT NULL,
  cursor TEXT,
  last_synced_at TEXT
);

CREATE TABLE bank_feed_accounts (
  provider_account_id TEXT PRIMARY KEY,
  connection_id INTEGER NOT NULL REFERENCES bank_feeds (connection_id) ON DELETE CASCADE,
  account_id INTEGER REFERENCES accounts (id) ON DELETE SET NULL,
  name TEXT NOT NULL,
  mask TEXT,
  start_date TEXT
);

-- An account here takes downloads from at most one bank account.
CREATE UNIQUE INDEX idx_bank_feed_accounts_account ON bank_feed_accounts (account_id)
  WHERE account_id IS NOT NULL;
