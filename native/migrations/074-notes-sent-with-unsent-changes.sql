-- description: notes sent with unsent changes
-- What the sync rules did here to a change of this computer's before it was sent (a
-- reference given a number to fit, protected numbers kept back), as a JSON array. The
-- notes go with the change's set, so every computer that applies it notes the same.
ALTER TABLE sync_outbox ADD COLUMN notes TEXT;
