// Seed corpus of imported_line_fuzz: import_bank_lines bodies, one per file.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.argv[2];
const line = (k, extra = {}) => ({
  date: `2025-03-${String((k % 28) + 1).padStart(2, '0')}`,
  amount: k % 2 ? -k * 125 : k * 3000,
  description: `POS ${1000 + k} CORNER CAFE #0456`,
  externalId: `csv:2025-03-01|${k}|corner cafe#1`,
  ...extra,
});
const seeds = [
  { accountId: 100, fileName: 'March.csv', lines: [line(1), line(2, { memo: 'Card 4821', checkNumber: '1204' })] },
  { lines: [line(3, { payeeHint: 'Paper Depot', categoryHint: 'Office Supplies', memo: null })] },
  line(4),
  { lines: [{ date: '2025-02-30', amount: 1, description: 'x', externalId: 'ofx:1' }] },
  { lines: [{ date: '2025-01-01', amount: 12.5, description: 'x', externalId: 'ofx:2' }] },
  { lines: [{ date: '2025-01-01', amount: 9007199254740993, description: '', externalId: 'plaid:x' }] },
  { lines: [{ amount: -1, description: 'no date', externalId: 'ofx:3' }] },
  { lines: Array.from({ length: 95 }, (_, k) => line(k)) },
  [line(5), 'not a line', null],
];
seeds.forEach((seed, i) => writeFileSync(join(folder, `seed-${i + 1}`), JSON.stringify(seed)));
