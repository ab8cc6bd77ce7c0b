-- description: reconciliation statements
ALTER TABLE reconciliations ADD COLUMN statement_file_name TEXT;
ALTER TABLE reconciliations ADD COLUMN statement_stored_name TEXT;
