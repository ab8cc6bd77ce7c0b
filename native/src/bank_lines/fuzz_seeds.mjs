// Writes the starting inputs of the bank line fuzz targets:
//   node native/src/bank_lines/fuzz_seeds.mjs <target> <folder>
// Each seed is a file of its own in the folder, named by its number.
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';

const line = (k, extra = {}) => ({
  date: `2025-03-${String((k % 28) + 1).padStart(2, '0')}`,
  amount: k % 2 ? -k * 125 : k * 3000,
  description: `POS ${1000 + k} CORNER CAFE #0456`,
  externalId: `csv:2025-03-01|${k}|corner cafe#1`,
  ...extra,
});

const seeds = {
  imported_line: [
    { accountId: 100, fileName: 'March.csv', lines: [line(1), line(2, { memo: 'Card 4821', checkNumber: '1204' })] },
    { lines: [line(3, { payeeHint: 'Paper Depot', categoryHint: 'Office Supplies', memo: null })] },
    line(4),
    { lines: [{ date: '2025-02-30', amount: 1, description: 'x', externalId: 'ofx:1' }] },
    { lines: [{ date: '2025-01-01', amount: 12.5, description: 'x', externalId: 'ofx:2' }] },
    { lines: [{ date: '2025-01-01', amount: 9007199254740993, description: '', externalId: 'plaid:x' }] },
    { lines: [{ amount: -1, description: 'no date', externalId: 'ofx:3' }] },
    { lines: Array.from({ length: 95 }, (_, k) => line(k)) },
    [line(5), 'not a line', null],
  ],
  read_file: [
    'March.CSV\nDate,Description,Amount\r\n03/01/2025,CAFE,-4.50\r\n',
    'statement.ofx\nOFXHEADER:100\nDATA:OFXSGML\n<OFX><STMTTRN><TRNAMT>-12,50</STMTTRN>',
    'caf\u00e9.Qfx\n\u00ef\u00bb\u00bfcaf\u00e9 \u0000 \u00ff\u00fe',
    '.csv\n',
    'book.xlsx\nPK\u0003\u0004',
    'statement.pdf\n%PDF-1.4',
    'no-extension\n\u00c3\u0028 \u00e2\u0082 \u00f0\u0090\u0080',
  ],
};

const [target, folder] = process.argv.slice(2);
if (!seeds[target] || !folder) {
  console.error(`usage: fuzz_seeds.mjs <${Object.keys(seeds).join('|')}> <folder>`);
  process.exit(2);
}
mkdirSync(folder, { recursive: true });
// Text seeds are written as they are, one byte per character below 256, so
// they can hold bytes that are not UTF-8; the others as JSON.
const bytesOf = (seed) => (typeof seed === 'string' ? Buffer.from(seed, 'latin1') : JSON.stringify(seed));
seeds[target].forEach((seed, i) => writeFileSync(join(folder, `seed-${i + 1}`), bytesOf(seed)));
console.log(`${seeds[target].length} seeds for ${target} in ${folder}`);
