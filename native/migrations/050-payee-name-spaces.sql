-- description: payee name spaces
-- Runs of up to 16 spaces become one. A payee whose new name another payee already has
-- (in any case) keeps its name: those are duplicates for a person to merge.
UPDATE OR IGNORE payees
SET name = trim(replace(replace(replace(replace(name, '  ', ' '), '  ', ' '), '  ', ' '), '  ', ' '))
WHERE instr(name, '  ') > 0;
