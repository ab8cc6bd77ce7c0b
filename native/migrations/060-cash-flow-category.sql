-- description: cash flow category
-- Where a balance-sheet account's changes go on the statement of cash flows when its owner
-- says so; NULL = worked out from the account's kind.
ALTER TABLE accounts ADD COLUMN cash_flow TEXT CHECK (cash_flow IN ('operating', 'investing', 'financing'));
