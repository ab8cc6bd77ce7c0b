// Seed corpus of recent_fuzz: "company.json" as the program writes it, and damaged forms.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.argv[2];
const file = {
  path: '/home/ada/Books/Acme/Acme.wendrosil',
  recent: [
    { name: 'Acme', path: '/home/ada/Books/Acme/Acme.wendrosil' },
    { account: 'ada@example.com at https://books.example', name: 'Shared', path: '/home/ada/Shared companies/S.wendrosil', shared: true },
  ],
};
writeFileSync(join(folder, 'written'), JSON.stringify(file));
writeFileSync(join(folder, 'no-path'), JSON.stringify({ path: null, recent: [] }));
writeFileSync(join(folder, 'repeated-key'), '{"path":"/a","recent":[{"name":"A","name":"B","path":"/a"}]}');
writeFileSync(join(folder, 'wrong-type'), '{"path":"/a","recent":[{"name":"A","path":"/a","shared":"yes"}]}');
writeFileSync(join(folder, 'odd-path'), Buffer.concat([Buffer.from(JSON.stringify(file)), Buffer.from([0xff, 0x2f, 0xe9, 0x2e, 0x77])]));
