-- description: attachment email
-- 1 = sent along when the transaction is e-mailed.
ALTER TABLE attachments ADD COLUMN email_with INTEGER NOT NULL DEFAULT 0;
