-- description: estimate tax state
-- The state automatic tax came from, so reopening the estimate doesn't look it up again.
ALTER TABLE estimates ADD COLUMN tax_state TEXT;
