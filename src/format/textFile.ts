// Text files as statement and spreadsheet exports come: UTF-8, with or
// without a byte-order mark, or UTF-16 in either byte order behind its mark
// (as some spreadsheets save "Unicode text"); an OFX file in the character set
// its header declares. Bytes a text can't hold become U+FFFD rather than
// failing the reading. The back end reads dropped files by the same rules.

// The encoding a byte-order mark names, or none.
function markedEncoding(bytes: Uint8Array): 'utf-8' | 'utf-16le' | 'utf-16be' | null {
  if (bytes[0] === 0xff && bytes[1] === 0xfe) return 'utf-16le';
  if (bytes[0] === 0xfe && bytes[1] === 0xff) return 'utf-16be';
  if (bytes[0] === 0xef && bytes[1] === 0xbb && bytes[2] === 0xbf) return 'utf-8';
  return null;
}

// An OFX 1 header or an XML declaration is a few hundred bytes at the start.
const DECLARATION_SCAN = 4096;
const ASCII = Array.from({ length: 128 }, (_, i) => String.fromCharCode(i)).join('');
// Labels the decoder takes for Windows-1252 although they name ASCII, which
// is read as UTF-8 like a file that declares nothing.
const ASCII_LABELS = new Set(['ascii', 'us-ascii', 'usascii', 'ansi_x3.4-1968']);

// The name an OFX file gives its character set: CHARSET in an OFX 1 header
// (unless ENCODING says UTF-8), the XML declaration's encoding in OFX 2.
function declaredName(head: string): string {
  const start = head.replace(/^\s+/, '');
  if (/^OFXHEADER/i.test(start)) {
    const header = start.slice(0, start.indexOf('<') < 0 ? undefined : start.indexOf('<'));
    let encoding = '';
    let charset = '';
    for (const item of header.split(/\s+/)) {
      const colon = item.indexOf(':');
      if (colon < 0) continue;
      const key = item.slice(0, colon).toLowerCase();
      if (key === 'encoding') encoding = item.slice(colon + 1).toLowerCase();
      if (key === 'charset') charset = item.slice(colon + 1);
    }
    return ['utf-8', 'utf8', 'unicode'].includes(encoding) ? '' : charset;
  }
  if (/^<\?xml\s/.test(start)) {
    const declaration = start.slice(0, start.indexOf('?>') < 0 ? undefined : start.indexOf('?>'));
    return /encoding\s*=\s*(?:"([^"]*)"|'([^']*)')/.exec(declaration)?.slice(1).find((v) => v !== undefined) ?? '';
  }
  return '';
}

// The decoder label of the character set an OFX file declares, or null when
// it declares none (NONE), UTF-8, ASCII, or a set that is unknown or doesn't
// keep ASCII as it is (the declaration itself is written in ASCII).
export function declaredCharset(bytes: Uint8Array): string | null {
  const head = String.fromCharCode(...bytes.subarray(0, DECLARATION_SCAN));
  let name = declaredName(head).trim();
  if (!/^[A-Za-z0-9._:-]{1,40}$/.test(name)) return null;
  // OFX 1 headers write Windows code pages by number alone, Latin-1 without its "ISO-".
  if (/^\d+$/.test(name)) name = `cp${name}`;
  if (/^8859/.test(name)) name = `iso-${name}`;
  if (ASCII_LABELS.has(name.toLowerCase())) return null;
  let decoder: TextDecoder;
  try {
    decoder = new TextDecoder(name);
  } catch {
    return null; // not a set the decoder knows
  }
  // A set that keeps state between characters lets a run of ASCII switch
  // what follows.
  if (['utf-8', 'utf-16le', 'utf-16be', 'iso-2022-jp', 'replacement'].includes(decoder.encoding)) return null;
  const ascii = new Uint8Array(Array.from(ASCII, (c) => c.charCodeAt(0)));
  return decoder.decode(ascii) === ASCII ? decoder.encoding : null;
}

// The text of the bytes, without the byte-order mark.
export function decodeText(bytes: Uint8Array): string {
  return new TextDecoder(markedEncoding(bytes) ?? declaredCharset(bytes) ?? 'utf-8').decode(bytes);
}

// A file chosen in the page, as text. The browser's own reading is UTF-8
// (which drops a UTF-8 mark); the bytes are read and decoded here only when
// that reading can be wrong: behind a UTF-16 mark (which reads as two
// replacement characters) or in an OFX file that declares another set.
export async function readTextFile(file: Blob): Promise<string> {
  const text = await file.text();
  const head = new TextEncoder().encode(text.slice(0, DECLARATION_SCAN));
  if (!text.startsWith('\uFFFD\uFFFD') && declaredCharset(head) === null) return text;
  return decodeText(new Uint8Array(await file.arrayBuffer()));
}
