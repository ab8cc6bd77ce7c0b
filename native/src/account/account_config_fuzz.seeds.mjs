// Seed corpus of account_config_fuzz: "account.json" as the program writes it, odd forms, and server addresses.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.argv[2];
const write = (name, text) => writeFileSync(join(folder, name), text);
write('signed-in', JSON.stringify({ server_url: 'https://api.example.test', email: 'ada@example.test', name: 'Ada' }, null, 2));
write('signed-out', JSON.stringify({ server_url: 'https://staging.example.test/', email: null, name: null }, null, 2));
write('repeated-key', '{"server_url":"https://a.test","server_url":"https://b.test"}');
write('trailing', '{"server_url":"https://a.test"} []');
write('wrong-type', '{"server_url":7,"email":["x"]}');
for (const [index, url] of ['https://a.test:8443/api/', '  https://u:p@a.test  ', 'http://a.test', 'https://[::1]/x#y'].entries())
  write(`address-${index}`, url);
