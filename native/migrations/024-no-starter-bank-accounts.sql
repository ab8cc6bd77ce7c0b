-- description: no starter bank accounts
-- Bank and card accounts are made by the person now; the starter ones go wherever
-- nothing uses them.
DELETE FROM accounts
WHERE ((code = '1000' AND name = 'Checking')
    OR (code = '1010' AND name = 'Savings')
    OR (code = '2100' AND name = 'Credit Card'))
  AND NOT EXISTS (SELECT 1 FROM splits WHERE splits.account_id = accounts.id)
  AND NOT EXISTS (SELECT 1 FROM bank_lines WHERE bank_lines.account_id = accounts.id)
  AND NOT EXISTS (SELECT 1 FROM bank_imports WHERE bank_imports.account_id = accounts.id)
  AND NOT EXISTS (SELECT 1 FROM reconciliations WHERE reconciliations.account_id = accounts.id)
  AND NOT EXISTS (SELECT 1 FROM bank_rules
                  WHERE bank_rules.account_id = accounts.id OR bank_rules.category_id = accounts.id)
  AND NOT EXISTS (SELECT 1 FROM scheduled_payments
                  WHERE scheduled_payments.pay_from_account_id = accounts.id)
  AND NOT EXISTS (SELECT 1 FROM payees WHERE payees.default_account_id = accounts.id)
  AND NOT EXISTS (SELECT 1 FROM products WHERE products.income_account_id = accounts.id)
  AND NOT EXISTS (SELECT 1 FROM tax_rates WHERE tax_rates.account_id = accounts.id)
  AND NOT EXISTS (SELECT 1 FROM accounts AS child WHERE child.parent_id = accounts.id)
  AND NOT EXISTS (SELECT 1 FROM recurring, json_tree(recurring.template) AS node
                  WHERE json_valid(recurring.template)
                    AND node.key LIKE '%ccount%'
                    AND node.type = 'integer'
                    AND node.atom = accounts.id);
