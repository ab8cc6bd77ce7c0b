// An .xlsx workbook of one sheet, written by hand as a spreadsheet program
// saves one: a zip of deflated XML parts, text cells in the shared-string
// table, numbers as numbers and dates as date-formatted serial numbers, so
// the page's importers read what a user's export would give them.
import { crc32, deflateRawSync } from 'node:zlib';

// A date cell ({ date: '2025-11-03' }), or a formula saved without its
// value ({ formula: 'SUM(B2:B9)' }), as some programs write them.
export type XlsxCell = string | number | null | { date: string } | { formula: string };

// Days from the spreadsheet epoch (1899-12-30) to an ISO date.
const serialOf = (iso: string) => Math.round((Date.parse(`${iso}T00:00:00Z`) - Date.UTC(1899, 11, 30)) / 86_400_000);

const escapeXml = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

// "A", "B", … "Z", "AA": the column letters of a zero-based index.
function columnName(index: number): string {
  let name = '';
  for (let n = index + 1; n > 0; n = Math.floor((n - 1) / 26)) name = String.fromCharCode(65 + ((n - 1) % 26)) + name;
  return name;
}

function sheetParts(rows: readonly (readonly XlsxCell[])[]): { sheet: string; strings: string } {
  const shared: string[] = [];
  const indexOf = new Map<string, number>();
  const rowXml = rows.map((row, r) => {
    const cells = row.map((value, c) => {
      const at = `${columnName(c)}${r + 1}`;
      if (value === null || value === '') return '';
      if (typeof value === 'number') return `<c r="${at}"><v>${value}</v></c>`;
      if (typeof value === 'object' && 'date' in value) return `<c r="${at}" s="1"><v>${serialOf(value.date)}</v></c>`;
      if (typeof value === 'object') return `<c r="${at}"><f>${escapeXml(value.formula)}</f></c>`;
      if (!indexOf.has(value)) {
        indexOf.set(value, shared.length);
        shared.push(value);
      }
      return `<c r="${at}" t="s"><v>${indexOf.get(value)}</v></c>`;
    });
    return `<row r="${r + 1}">${cells.join('')}</row>`;
  });
  const head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
  const main = 'http://schemas.openxmlformats.org/spreadsheetml/2006/main';
  return {
    sheet: `${head}<worksheet xmlns="${main}"><sheetData>${rowXml.join('')}</sheetData></worksheet>`,
    strings: `${head}<sst xmlns="${main}" count="${shared.length}" uniqueCount="${shared.length}">${shared
      .map((text) => `<si><t xml:space="preserve">${escapeXml(text)}</t></si>`)
      .join('')}</sst>`,
  };
}

// A zip archive of the parts, each deflated, with its central directory.
export function zip(parts: readonly { name: string; data: string }[]): Buffer {
  const locals: Buffer[] = [];
  const centrals: Buffer[] = [];
  let offset = 0;
  for (const part of parts) {
    const name = Buffer.from(part.name, 'utf8');
    const raw = Buffer.from(part.data, 'utf8');
    const packed = deflateRawSync(raw);
    const sum = crc32(raw) >>> 0;
    const local = Buffer.alloc(30);
    local.writeUInt32LE(0x04034b50, 0);
    local.writeUInt16LE(20, 4); // version needed: deflate
    local.writeUInt16LE(0x0800, 6); // names are UTF-8
    local.writeUInt16LE(8, 8); // deflated
    local.writeUInt16LE(0, 10); // time
    local.writeUInt16LE(0x5c61, 12); // date: 2026-03-01
    local.writeUInt32LE(sum, 14);
    local.writeUInt32LE(packed.length, 18);
    local.writeUInt32LE(raw.length, 22);
    local.writeUInt16LE(name.length, 26);
    local.writeUInt16LE(0, 28);
    locals.push(local, name, packed);

    const central = Buffer.alloc(46);
    central.writeUInt32LE(0x02014b50, 0);
    central.writeUInt16LE(20, 4); // made by
    central.writeUInt16LE(20, 6);
    central.writeUInt16LE(0x0800, 8);
    central.writeUInt16LE(8, 10);
    central.writeUInt16LE(0, 12);
    central.writeUInt16LE(0x5c61, 14);
    central.writeUInt32LE(sum, 16);
    central.writeUInt32LE(packed.length, 20);
    central.writeUInt32LE(raw.length, 24);
    central.writeUInt16LE(name.length, 28);
    central.writeUInt32LE(offset, 42);
    centrals.push(central, name);
    offset += local.length + name.length + packed.length;
  }
  const directory = Buffer.concat(centrals);
  const end = Buffer.alloc(22);
  end.writeUInt32LE(0x06054b50, 0);
  end.writeUInt16LE(parts.length, 8);
  end.writeUInt16LE(parts.length, 10);
  end.writeUInt32LE(directory.length, 12);
  end.writeUInt32LE(offset, 16);
  return Buffer.concat([...locals, directory, end]);
}

export function xlsxWorkbook(sheetName: string, rows: readonly (readonly XlsxCell[])[]): Buffer {
  const { sheet, strings } = sheetParts(rows);
  const head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n';
  const package_ = 'http://schemas.openxmlformats.org/package/2006';
  const office = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
  const types = 'application/vnd.openxmlformats-officedocument.spreadsheetml';
  return zip([
    {
      name: '[Content_Types].xml',
      data:
        `${head}<Types xmlns="${package_}/content-types">` +
        `<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>` +
        `<Default Extension="xml" ContentType="application/xml"/>` +
        `<Override PartName="/xl/workbook.xml" ContentType="${types}.sheet.main+xml"/>` +
        `<Override PartName="/xl/worksheets/sheet1.xml" ContentType="${types}.worksheet+xml"/>` +
        `<Override PartName="/xl/sharedStrings.xml" ContentType="${types}.sharedStrings+xml"/>` +
        `<Override PartName="/xl/styles.xml" ContentType="${types}.styles+xml"/>` +
        `</Types>`,
    },
    {
      name: '_rels/.rels',
      data: `${head}<Relationships xmlns="${package_}/relationships"><Relationship Id="rId1" Type="${office}/officeDocument" Target="xl/workbook.xml"/></Relationships>`,
    },
    {
      name: 'xl/workbook.xml',
      data:
        `${head}<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="${office}">` +
        `<sheets><sheet name="${escapeXml(sheetName)}" sheetId="1" r:id="rId1"/></sheets></workbook>`,
    },
    {
      name: 'xl/_rels/workbook.xml.rels',
      data:
        `${head}<Relationships xmlns="${package_}/relationships">` +
        `<Relationship Id="rId1" Type="${office}/worksheet" Target="worksheets/sheet1.xml"/>` +
        `<Relationship Id="rId2" Type="${office}/sharedStrings" Target="sharedStrings.xml"/>` +
        `<Relationship Id="rId3" Type="${office}/styles" Target="styles.xml"/>` +
        `</Relationships>`,
    },
    { name: 'xl/worksheets/sheet1.xml', data: sheet },
    { name: 'xl/sharedStrings.xml', data: strings },
    {
      // Style 1 is the built-in short date (number format 14).
      name: 'xl/styles.xml',
      data:
        `${head}<styleSheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main">` +
        `<cellXfs count="2"><xf numFmtId="0"/><xf numFmtId="14" applyNumberFormat="1"/></cellXfs></styleSheet>`,
    },
  ]);
}
