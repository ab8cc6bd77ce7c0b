-- description: company contact details
ALTER TABLE company ADD COLUMN address TEXT;
ALTER TABLE company ADD COLUMN email TEXT;
ALTER TABLE company ADD COLUMN phone TEXT;
