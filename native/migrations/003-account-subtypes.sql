-- description: account subtypes
ALTER TABLE accounts ADD COLUMN subtype TEXT CHECK (subtype IN ('bank', 'receivable', 'payable', 'credit_card'));

UPDATE accounts SET subtype = 'bank' WHERE code IN ('1000', '1010');
UPDATE accounts SET subtype = 'receivable' WHERE code = '1100';
UPDATE accounts SET subtype = 'payable' WHERE code = '2000';
UPDATE accounts SET subtype = 'credit_card' WHERE code = '2100';
