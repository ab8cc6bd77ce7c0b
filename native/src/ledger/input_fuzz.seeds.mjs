// Seed corpus of input_fuzz: transactions, paycheck lines, pay runs, ACH
// batches, check numbers and writes as the page sends them.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.argv[2];
const seeds = [
  { kind: 'journal', date: '2025-03-01', memo: 'Rent', splits: [{ accountId: 17, amount: 125000 }, { accountId: 11, amount: -125000 }] },
  {
    kind: 'invoice', date: '2025-03-02', payeeId: 1, dueDate: '2025-04-01', reference: 'INV-7',
    splits: [{ accountId: 3, amount: 10825 }, { accountId: 11, amount: -10000, quantity: 2.5, unitPrice: 4000, taxable: true, productId: 4 }, { accountId: 20, amount: -825, taxRateId: 1 }],
    billedLines: [12, 13],
  },
  { kind: 'payment', date: '2025-03-03', payeeId: 1, splits: [{ accountId: 100, amount: 5000 }, { accountId: 3, amount: -5000 }], applications: [{ invoiceId: 9, amount: 5000 }] },
  { type: 'earning', code: 'REG', label: 'Regular pay', payItemId: 2, hours: 38.5, amount: 123456 },
  { id: null, txn: { date: '2025-03-04', splits: [] }, also: [{ sql: 'INSERT INTO notes (txn_id, body) VALUES ($1, $2)', params: [{ savedId: true }, 'Paid'] }] },
  {
    payDate: '2025-03-31', periodStart: '2025-03-16', periodEnd: '2025-03-31', source: 'manual',
    paychecks: [{ id: null, txn: { kind: 'paycheck', date: '2025-03-31', payeeId: 5, splits: [{ accountId: 100, amount: -90000 }, { accountId: 40, amount: 90000 }] },
      lines: [{ type: 'earning', code: 'REG', label: 'Regular', amount: 90000 }] }],
  },
  { accountId: 100, effectiveDate: '2025-04-01', total: 250000, paymentIds: [3, 4], fileName: 'ACH-2025-04-01-A.txt', contents: 'enc1:AAAA' },
  { id: 77, number: '1042' },
  [['UPDATE payees SET name = ?1 WHERE id = ?2', ['Bea', 2]], { sql: 'DELETE FROM tags WHERE id = 5;;' }],
];
seeds.forEach((seed, index) => writeFileSync(join(folder, `seed-${index}.json`), JSON.stringify(seed)));
writeFileSync(join(folder, 'fraction.json'), '{"date":"2025-03-01","splits":[{"accountId":1,"amount":1250.0}]}');
writeFileSync(join(folder, 'spaces.json'), '[{"sql":"\\u3000insert into t values (1);\\u2028"}]');
