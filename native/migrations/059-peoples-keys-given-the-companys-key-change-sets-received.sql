-- description: people's keys given the company's key, change sets received
-- People's account keys this computer has given the company's sync key to.
CREATE TABLE sync_member_keys (
  user_id INTEGER PRIMARY KEY,
  public_key TEXT NOT NULL,
  given_at TEXT NOT NULL DEFAULT (datetime('now'))
);

-- Change sets applied or confirmed here, by the computer that made them and its own id
-- for them, so a set sent twice is never applied again.
CREATE TABLE sync_received (
  device INTEGER NOT NULL,
  client_id TEXT NOT NULL,
  seq INTEGER NOT NULL,
  PRIMARY KEY (device, client_id)
);
