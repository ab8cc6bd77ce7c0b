-- description: undone offline changes
-- Changes made here that sync undid because the other computers would skip them.
CREATE TABLE sync_undone (
  id INTEGER PRIMARY KEY,
  at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  action TEXT NOT NULL CHECK (action IN ('new', 'changed', 'deleted')),
  transaction_id INTEGER,
  entry TEXT,
  reason TEXT NOT NULL
);
