-- description: account opened on
-- The day a bank or card account's books start (its "As of" date).
ALTER TABLE accounts ADD COLUMN opened_on TEXT;

UPDATE accounts SET opened_on = date(created_at)
WHERE subtype IN ('bank', 'credit_card')
  AND NOT EXISTS (SELECT 1 FROM splits WHERE splits.account_id = accounts.id);
