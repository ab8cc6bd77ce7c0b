-- description: invoice lines name the cost they bill
-- On an invoice line: the id of the expense or bill line it bills. Not a foreign key: an
-- expense saved again keeps its lines' ids, and re-adding a line must not clear this.
ALTER TABLE splits ADD COLUMN billed_cost_id INTEGER;
