-- description: merchant names first on downloaded lines
-- "<bank text>; Merchant name: <merchant>" becomes "<merchant> · <bank text>", or the
-- merchant alone when the bank text is empty or the merchant's name in another case.
UPDATE bank_lines
SET description = CASE
  WHEN trim(substr(description, 1, instr(description, '; Merchant name: ') - 1)) = ''
    OR lower(trim(substr(description, 1, instr(description, '; Merchant name: ') - 1)))
       = lower(trim(substr(description, instr(description, '; Merchant name: ') + 17)))
  THEN trim(substr(description, instr(description, '; Merchant name: ') + 17))
  ELSE trim(substr(description, instr(description, '; Merchant name: ') + 17))
       || ' · ' || trim(substr(description, 1, instr(description, '; Merchant name: ') - 1))
END
WHERE external_id LIKE 'plaid:%'
  AND instr(description, '; Merchant name: ') > 0
  AND trim(substr(description, instr(description, '; Merchant name: ') + 17)) <> '';
