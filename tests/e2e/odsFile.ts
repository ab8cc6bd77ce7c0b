// An OpenDocument spreadsheet of one sheet, as a spreadsheet program saves
// one: text, float and date cells in content.xml. `locked` writes it as one
// saved with a password (its manifest says the content is encrypted).
import { zip } from './xlsxFile';

export type OdsCell = string | number | null | { date: string };

const escapeXml = (text: string) => text.replace(/&/g, '&amp;').replace(/</g, '&lt;').replace(/>/g, '&gt;').replace(/"/g, '&quot;');

function cellXml(value: OdsCell): string {
  if (value === null || value === '') return '<table:table-cell/>';
  if (typeof value === 'number') return `<table:table-cell office:value-type="float" office:value="${value}"><text:p>${value}</text:p></table:table-cell>`;
  if (typeof value === 'object')
    return `<table:table-cell office:value-type="date" office:date-value="${value.date}"><text:p>${value.date}</text:p></table:table-cell>`;
  return `<table:table-cell office:value-type="string"><text:p>${escapeXml(value)}</text:p></table:table-cell>`;
}

export function odsSpreadsheet(sheetName: string, rows: readonly (readonly OdsCell[])[], locked = false): Buffer {
  const ns =
    'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" ' +
    'xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"';
  const content =
    `<?xml version="1.0" encoding="UTF-8"?><office:document-content ${ns} office:version="1.3"><office:body><office:spreadsheet>` +
    `<table:table table:name="${escapeXml(sheetName)}">` +
    rows.map((row) => `<table:table-row>${row.map(cellXml).join('')}</table:table-row>`).join('') +
    '</table:table></office:spreadsheet></office:body></office:document-content>';
  const encryption = locked ? '<manifest:encryption-data manifest:checksum-type="SHA1/1K"/>' : '';
  const manifest =
    '<?xml version="1.0" encoding="UTF-8"?><manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.3">' +
    '<manifest:file-entry manifest:full-path="/" manifest:media-type="application/vnd.oasis.opendocument.spreadsheet"/>' +
    `<manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml">${encryption}</manifest:file-entry>` +
    '</manifest:manifest>';
  return zip([
    { name: 'mimetype', data: 'application/vnd.oasis.opendocument.spreadsheet' },
    { name: 'content.xml', data: locked ? 'not readable without the password' : content },
    { name: 'META-INF/manifest.xml', data: manifest },
  ]);
}
