-- description: estimate events
CREATE TABLE estimate_events (
  id INTEGER PRIMARY KEY,
  estimate_id INTEGER NOT NULL REFERENCES estimates (id) ON DELETE CASCADE,
  kind TEXT NOT NULL,
  detail TEXT,
  at TEXT NOT NULL DEFAULT (strftime('%Y-%m-%dT%H:%M:%fZ', 'now'))
);

CREATE INDEX idx_estimate_events ON estimate_events (estimate_id, at);

INSERT INTO estimate_events (estimate_id, kind, at)
SELECT id, 'created', replace(created_at, ' ', 'T') || '.000Z'
FROM estimates
ORDER BY id;
