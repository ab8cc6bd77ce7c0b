-- description: bank line payee
-- The payee named in the file, to fill the Payee box in review.
ALTER TABLE bank_lines ADD COLUMN payee_hint TEXT;
