-- description: last digits from bank feeds
UPDATE accounts SET account_last4 = (
  SELECT bank_feed_accounts.mask FROM bank_feed_accounts
  WHERE bank_feed_accounts.account_id = accounts.id
    AND bank_feed_accounts.mask IS NOT NULL AND bank_feed_accounts.mask <> ''
)
WHERE (account_last4 IS NULL OR account_last4 = '')
  AND EXISTS (
    SELECT 1 FROM bank_feed_accounts
    WHERE bank_feed_accounts.account_id = accounts.id
      AND bank_feed_accounts.mask IS NOT NULL AND bank_feed_accounts.mask <> ''
  );
