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
  // UTF-16 in both byte orders, with a surrogate pair, a lone surrogate and an
  // odd last byte; UTF-8 behind its mark.
  'unicode.csv\n\u00ff\u00feD\u0000,\u0000=\u00d8\u0070\u00df\u0000\u00d8A',
  'unicode.txt\n\u00fe\u00ff\u0000D\u0000,\u00d8\u003d\u00df\u0070\u00d8\u0000',
  'marked.csv\n\u00ef\u00bb\u00bfDate,Amount\r\n',
  // Files that declare their character set: an OFX 1 header, an XML
  // declaration, and one naming a set that gives ASCII other meanings.
  'latin.qfx\nOFXHEADER:100\nENCODING:USASCII\nCHARSET:1252\n\n<OFX><NAME>Caf\u00e9 \u0080 \u0081\n',
  'latin.ofx\n<?xml version="1.0" encoding="ISO-8859-1"?><?OFX OFXHEADER="200"?><OFX><NAME>M\u00e9tro</NAME>',
  'wide.ofx\n<?xml version="1.0" encoding=\'UTF-16\'?><OFX>',
];
seeds.forEach((seed, i) => writeFileSync(join(folder, `seed-${i + 1}`), Buffer.from(seed, 'latin1')));
