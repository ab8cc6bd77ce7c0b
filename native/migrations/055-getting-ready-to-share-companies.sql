-- description: getting ready to share companies
-- Which computer this copy is among those sharing the company; 0 = the computer the
-- company started on, and every company not shared yet.
CREATE TABLE sync_device (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  number INTEGER NOT NULL DEFAULT 0 CHECK (number BETWEEN 0 AND 8191)
);

-- The last id handed out per table, so a deleted row's id is never used again.
CREATE TABLE sync_ids (
  table_name TEXT PRIMARY KEY,
  last_id INTEGER NOT NULL
);

CREATE TABLE sync_state (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  capture INTEGER NOT NULL DEFAULT 0,
  applying INTEGER NOT NULL DEFAULT 0
);

-- One save is one change set, open while the save is in progress.
CREATE TABLE sync_sets (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  opened_at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now')),
  open INTEGER NOT NULL DEFAULT 1
);

-- Row changes waiting to be sent. Nothing is written here until a company is shared: the
-- triggers that fill it are installed only then.
CREATE TABLE sync_outbox (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  set_id INTEGER,
  stamp TEXT NOT NULL,
  table_name TEXT NOT NULL,
  row_key TEXT NOT NULL,
  old_key TEXT,
  doc TEXT NOT NULL,
  action TEXT NOT NULL CHECK (action IN ('insert', 'update', 'delete')),
  row_values TEXT
);

CREATE INDEX idx_sync_outbox_set ON sync_outbox (set_id);

INSERT INTO sync_device (id, number) VALUES (1, 0);
INSERT INTO sync_state (id) VALUES (1);
