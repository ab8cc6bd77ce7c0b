// Seed corpus of po_input_fuzz: purchase orders as the order form sends them.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.argv[2];
const seeds = [
  {
    number: 'PO-1001', vendorId: 8, date: '2025-03-01', expected: '2025-03-15', shipTo: 'Back door', memo: null,
    lines: [
      { id: null, productId: 4, accountId: 30, description: 'Widgets', quantity: 12, unitCost: 450, billableCustomerId: 2 },
      { id: 17, accountId: 61, projectId: 3, quantity: 0.5, unitCost: 0, track1Id: 1, track2Id: null },
    ],
  },
  { number: '', vendorId: 1, date: '', lines: [] },
];
seeds.forEach((seed, index) => writeFileSync(join(folder, `seed-${index}.json`), JSON.stringify(seed)));
