-- description: reconcile drafts
-- A reconciliation in progress, at most one per account.
CREATE TABLE reconcile_drafts (
  account_id INTEGER PRIMARY KEY REFERENCES accounts (id) ON DELETE CASCADE,
  data TEXT NOT NULL
);
