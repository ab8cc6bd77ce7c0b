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

describe('readTextFile', () => {
  // jsdom's Blob has neither text() nor arrayBuffer(); the web views have both.
  const fileOf = (bytes: Uint8Array) =>
    Object.assign(new Blob([new Uint8Array(bytes)]), {
      text: async () => new TextDecoder().decode(bytes),
      arrayBuffer: async () => bytes.buffer,
    });

  it('reads a UTF-16 statement chosen in the page as text, and UTF-8 as the browser does', async () => {
    await expect(readTextFile(fileOf(utf16(STATEMENT, false)))).resolves.toBe(STATEMENT);
    await expect(readTextFile(fileOf(new TextEncoder().encode(STATEMENT)))).resolves.toBe(STATEMENT);
  });
});
