// Seed corpus of budget_input_fuzz: budgets as the budget page sends them, and start months.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.argv[2];
const seeds = [
  { name: 'Plan', startMonth: '2025-04', lines: [{ accountId: 40, month: '2025-04', amount: 120000 }, { accountId: 61, month: '2026-03', amount: 9900 }] },
  { name: 'Project', startMonth: '2025-01', projectId: 3, optionId: null, lines: [] },
];
seeds.forEach((seed, index) => writeFileSync(join(folder, `seed-${index}.json`), JSON.stringify(seed)));
for (const month of ['2025-01', '2025-12', '0000-13', '9999-12']) writeFileSync(join(folder, `month-${month}`), month);
