import { describe, expect, it } from 'vitest';
import { decodeText, readTextFile } from './textFile';

const utf16 = (text: string, bigEndian: boolean) => {
  const bytes = [bigEndian ? 0xfe : 0xff, bigEndian ? 0xff : 0xfe];
  for (const unit of Array.from(text, (c) => c.charCodeAt(0)))
    bytes.push(...(bigEndian ? [unit >> 8, unit & 255] : [unit & 255, unit >> 8]));
  return new Uint8Array(bytes);
};
const STATEMENT = 'Date,Description,Amount\r\n03/01/2025,Café,-4.50\r\n';

describe('decodeText', () => {
  it.each([
    ['UTF-8', new TextEncoder().encode(STATEMENT)],
    ['UTF-8 with its mark', new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode(STATEMENT)])],
    ['UTF-16 little-endian', utf16(STATEMENT, false)],
    ['UTF-16 big-endian', utf16(STATEMENT, true)],
  ])('reads %s without its mark', (_, bytes) => {
    expect(decodeText(bytes)).toBe(STATEMENT);
  });

  it('keeps bytes that are no text as replacement characters', () => {
    expect(decodeText(new Uint8Array([0x41, 0xff, 0x42]))).toBe('A\uFFFDB');
    expect(decodeText(new Uint8Array([0xff, 0xfe, 0x41, 0x00, 0x00]))).toBe('A\uFFFD');
  });
});

describe('OFX files that declare their character set', () => {
  const bytesOf = (text: string) => new Uint8Array(Array.from(text, (c) => c.charCodeAt(0))); // one byte a character
  const SGML = 'OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\n';
  const LATIN = '<OFX><NAME>Caf\xe9 M\xe9tro</OFX>\n';
  const READ = '<OFX><NAME>Café Métro</OFX>\n';
  const AS_UTF8 = '<OFX><NAME>Caf\uFFFD M\uFFFDtro</OFX>\n'; // each é a replacement character
  const xml = (declaration: string) => `<?xml version="1.0" ${declaration}?>\n<?OFX OFXHEADER="200"?>\n`;

  it.each([
    ['CHARSET:1252', `${SGML}ENCODING:USASCII\r\nCHARSET:1252\r\n\r\n`, LATIN, READ],
    ['CHARSET:8859-1', `${SGML}ENCODING:USASCII\r\nCHARSET:8859-1\r\n\r\n`, LATIN, READ],
    ['a header on one line', 'OFXHEADER:100 ENCODING:USASCII CHARSET:1252 ', LATIN, READ],
    // (Quotes and dashes in 0x80-0x9F, which browsers read as Windows-1252
    // under either name, are left out: Node's decoder reads them as Latin-1.)
    ['CHARSET:ISO-8859-1', `${SGML}CHARSET:ISO-8859-1\n\n`, LATIN, READ],
    ['CHARSET:NONE', `${SGML}CHARSET:NONE\r\n\r\n`, LATIN, AS_UTF8],
    ['an unknown set', `${SGML}CHARSET:KLINGON\r\n\r\n`, LATIN, AS_UTF8],
    ['ENCODING:UTF-8 whatever CHARSET says', `${SGML}ENCODING:UTF-8\r\nCHARSET:1252\r\n\r\n`, '<NAME>Caf\xc3\xa9', '<NAME>Café'],
    ['an XML declaration', xml('encoding="windows-1252"'), LATIN, READ],
    ["an XML declaration in single quotes", xml("encoding = 'ISO-8859-1'"), LATIN, READ],
    ['an XML declaration of US-ASCII', xml('encoding="US-ASCII"'), LATIN, AS_UTF8],
    ['an XML declaration of UTF-16 written in ASCII', xml('encoding="UTF-16"'), LATIN, AS_UTF8],
    ['an XML declaration of a set that keeps state', xml('encoding="ISO-2022-JP"'), LATIN, AS_UTF8],
  ])('reads %s', (_, header, body, read) => {
    expect(decodeText(bytesOf(header + body))).toBe(header + read);
  });

  it('lets a byte-order mark outrank the header', () => {
    const text = `${SGML}CHARSET:1252\n\n<NAME>Café`;
    expect(decodeText(new Uint8Array([0xef, 0xbb, 0xbf, ...new TextEncoder().encode(text)]))).toBe(text);
  });
});

describe('readTextFile', () => {
  // jsdom's Blob has neither text() nor arrayBuffer(); the web views have both.
  const fileOf = (bytes: Uint8Array) =>
    Object.assign(new Blob([new Uint8Array(bytes)]), {
      text: async () => new TextDecoder().decode(bytes),
      arrayBuffer: async () => bytes.buffer,
    });

  it('reads an OFX file chosen in the page in the character set it declares', async () => {
    const header = 'OFXHEADER:100\nENCODING:USASCII\nCHARSET:1252\n\n';
    const bytes = new Uint8Array([...new TextEncoder().encode(header), 0x43, 0x61, 0x66, 0xe9]);
    await expect(readTextFile(fileOf(bytes))).resolves.toBe(`${header}Café`);
  });

  it('reads a UTF-16 statement chosen in the page as text, and UTF-8 as the browser does', async () => {
    await expect(readTextFile(fileOf(utf16(STATEMENT, false)))).resolves.toBe(STATEMENT);
    await expect(readTextFile(fileOf(new TextEncoder().encode(STATEMENT)))).resolves.toBe(STATEMENT);
  });
});
