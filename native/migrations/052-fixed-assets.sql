-- description: fixed assets
UPDATE accounts SET detail = 'fixed_asset'
WHERE type = 'asset' AND subtype IS NULL AND detail IS NULL
  AND (instr(lower(name), 'equipment') > 0
    OR instr(lower(name), 'vehicle') > 0
    OR instr(lower(name), 'machinery') > 0
    OR instr(lower(name), 'furniture') > 0
    OR instr(lower(name), 'fixture') > 0
    OR instr(lower(name), 'building') > 0
    OR instr(lower(name), 'property') > 0
    OR instr(lower(name), 'real estate') > 0
    OR instr(lower(name), 'improvement') > 0
    OR instr(lower(name), 'depreciation') > 0
    OR instr(lower(name), 'original cost') > 0
    OR lower(name) = 'land'
    OR substr(lower(name), 1, 5) = 'land '
    OR instr(lower(name), ' land') > 0);
