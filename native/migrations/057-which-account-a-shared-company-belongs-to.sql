-- description: which account a shared company belongs to
-- The online account a shared company's copy belongs to; NULL for companies not shared.
ALTER TABLE sync_state ADD COLUMN account TEXT;
