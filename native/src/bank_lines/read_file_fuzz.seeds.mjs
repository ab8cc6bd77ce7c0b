// Seed corpus of read_file_fuzz: a file name, a newline, then the file's bytes.
// Written one byte per character (latin1), so a seed can hold bytes that are
// not UTF-8.
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';

const folder = process.argv[2];
const seeds = [
  'March.CSV\nDate,Description,Amount\r\n03/01/2025,CAFE,-4.50\r\n',
  'statement.ofx\nOFXHEADER:100\nDATA:OFXSGML\n<OFX><STMTTRN><TRNAMT>-12,50</STMTTRN>',
  'caf\u00e9.Qfx\n\u00ef\u00bb\u00bfcaf\u00e9 \u0000 \u00ff\u00fe',
  '.csv\n',
  'book.xlsx\nPK\u0003\u0004',
  'statement.pdf\n%PDF-1.4',
  'no-extension\n\u00c3\u0028 \u00e2\u0082 \u00f0\u0090\u0080',
];
seeds.forEach((seed, i) => writeFileSync(join(folder, `seed-${i + 1}`), Buffer.from(seed, 'latin1')));
