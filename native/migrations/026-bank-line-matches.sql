-- description: bank line matches
-- A bank line matched to several transactions; bank_lines.transaction_id keeps the first.
CREATE TABLE bank_line_matches (
  bank_line_id INTEGER NOT NULL REFERENCES bank_lines (id) ON DELETE CASCADE,
  transaction_id INTEGER NOT NULL REFERENCES transactions (id) ON DELETE CASCADE,
  PRIMARY KEY (bank_line_id, transaction_id)
);

CREATE INDEX idx_bank_line_matches_transaction ON bank_line_matches (transaction_id);
