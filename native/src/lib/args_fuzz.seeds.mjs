// Seed corpus of args_fuzz: call bodies as the page sends them, one per file.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.argv[2];
const line = (accountId, amount) => ({ accountId, amount });
const seeds = [
  {},
  { table: 'payees' },
  { id: null, txn: { kind: 'journal', date: '2025-03-01', splits: [line(17, 1250), line(11, -1250)] }, also: [] },
  { writes: [{ sql: 'INSERT INTO payees (name) VALUES ($1)', params: ['Ann'] }, ['DELETE FROM payees WHERE id = ?1', [3]]] },
  { ids: [1, 2, 3], date: '2025-04-30' },
  { id: 7, reason: 'Printed twice' },
  { path: '/home/ada/Books/Acme.wendrosil', force: true },
  { bytes: [80, 75, 3, 4, 0, 255] },
  { names: ['a', null, 'b'], flag: false, count: 9007199254740993 },
];
seeds.forEach((seed, index) => writeFileSync(join(folder, `seed-${index}.json`), JSON.stringify(seed)));
// A repeated key, and the largest and smallest integers the reader meets.
writeFileSync(join(folder, 'repeated.json'), '{"table":"payees","table":"accounts"}');
writeFileSync(join(folder, 'edges.json'), '{"id":18446744073709551615,"ids":[-9223372036854775808],"date":1.5e308}');
// Byte arrays the quick scan takes out, and ones it leaves to the full reader.
writeFileSync(join(folder, 'bytes-plain.json'), '{ "path" : "a,b]}\\"" , "bytes" : [ 1 , 22 ,255 ] , "x":{"y":[3,"]"]} }');
writeFileSync(join(folder, 'bytes-repeated.json'), '{"bytes":[1,2],"name":"a.csv","bytes":[3]}');
writeFileSync(join(folder, 'bytes-mixed.json'), '{"bytes":[1,1.0,-1,300,"a",[2],{"k":1,"k":2}]}');
