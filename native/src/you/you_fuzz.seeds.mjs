// Seed corpus of you_fuzz: "you.json" as the program writes it, and odd forms.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.argv[2];
const settings = { name: 'Ada Lovelace', theme: 'dark', accountCodes: true, ledgerView: { compact: false, columns: ['date', 'memo'] }, later: null };
writeFileSync(join(folder, 'written'), JSON.stringify(settings, null, 2));
writeFileSync(join(folder, 'empty'), '{}');
writeFileSync(join(folder, 'not-an-object'), '["name"]');
writeFileSync(join(folder, 'repeated-key'), '{"name":"A","name":"B"}');
writeFileSync(join(folder, 'unicode'), '{"name":"Zoë \\ud83d\\ude00","\\u0000":1e400}');
