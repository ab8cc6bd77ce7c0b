// Text files as statement and spreadsheet exports come: UTF-8, with or
// without a byte-order mark, or UTF-16 in either byte order behind its mark
// (as some spreadsheets save "Unicode text"). Bytes a text can't hold become
// U+FFFD rather than failing the reading.

// The encoding a byte-order mark names; UTF-8 without one.
function encodingOf(bytes: Uint8Array): 'utf-8' | 'utf-16le' | 'utf-16be' {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return 'utf-16le';
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return 'utf-16be';
  return 'utf-8';
}

// The text of the bytes, without the byte-order mark.
export function decodeText(bytes: Uint8Array): string {
  return new TextDecoder(encodingOf(bytes)).decode(bytes);
}

// A file chosen in the page, as text. The browser's own reading is UTF-8
// (which drops a UTF-8 mark); a UTF-16 mark is no UTF-8 and reads as two
// replacement characters, and only then are the bytes read and decoded here.
export async function readTextFile(file: Blob): Promise<string> {
  const text = await file.text();
  if (!text.startsWith('\uFFFD\uFFFD')) return text;
  return decodeText(new Uint8Array(await file.arrayBuffer()));
}
