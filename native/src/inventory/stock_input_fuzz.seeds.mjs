// Seed corpus of stock_input_fuzz: stock changes and counts as the stock forms send them.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.argv[2];
const seeds = [
  { kind: 'build', date: '2025-03-01', memo: 'Ten kits', lines: [{ productId: 4, quantity: 10 }] },
  { kind: 'opening', date: '2025-01-01', lines: [{ productId: 2, quantity: 12.5, accountId: 30, unitCost: 412.75 }] },
  { kind: 'adjustment', date: '2025-03-02', lines: [{ productId: 2, quantity: -3, accountId: 61, reason: 'Damaged' }] },
  { date: '2025-03-31', memo: 'Quarter count', accountId: 61, lines: [{ productId: 2, counted: 9 }, { productId: 4, counted: 0 }] },
];
seeds.forEach((seed, index) => writeFileSync(join(folder, `seed-${index}.json`), JSON.stringify(seed)));
writeFileSync(join(folder, 'repeated.json'), '{"date":"2025-03-31","accountId":61,"lines":[],"lines":[{"productId":1,"counted":1e308}]}');
