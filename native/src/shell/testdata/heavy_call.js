// Run inside the desktop window once the page has booted: sends a workbook of
// about 15 MB to spreadsheet_to_csv, as the page sends a chosen file (the file
// itself as the call's body), and, while that call is out, keeps calling a
// quick command. Answers, as JSON, the CSV's line count and how many quick
// calls came back before the workbook's answer did.
const crcTable = new Uint32Array(256).map((_, n) => {
  let c = n;
  for (let k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
  return c >>> 0;
});
const crc32 = (bytes) => {
  let c = 0xffffffff;
  for (let i = 0; i < bytes.length; i++) c = crcTable[(c ^ bytes[i]) & 0xff] ^ (c >>> 8);
  return (c ^ 0xffffffff) >>> 0;
};
// A zip of stored (uncompressed) parts.
function zip(parts) {
  const chunks = [], directory = [];
  let offset = 0;
  const header = (signature, fields) => {
    const view = new DataView(new ArrayBuffer(fields.reduce((n, [size]) => n + size, 4)));
    view.setUint32(0, signature, true);
    let at = 4;
    for (const [size, value] of fields) {
      if (size === 2) view.setUint16(at, value, true);
      else view.setUint32(at, value, true);
      at += size;
    }
    return new Uint8Array(view.buffer);
  };
  for (const [name, data] of parts) {
    const nameBytes = new TextEncoder().encode(name), crc = crc32(data);
    const common = [[2, 0], [2, 0], [2, 0], [2, 0x21], [4, crc], [4, data.length], [4, data.length], [2, nameBytes.length], [2, 0]];
    chunks.push(header(0x04034b50, [[2, 20], ...common]), nameBytes, data);
    directory.push(header(0x02014b50, [[2, 20], [2, 20], ...common, [2, 0], [2, 0], [2, 0], [4, 0], [4, offset]]), nameBytes);
    offset += 30 + nameBytes.length + data.length;
  }
  const size = directory.reduce((n, part) => n + part.length, 0);
  const end = header(0x06054b50, [[2, 0], [2, 0], [2, parts.length], [2, parts.length], [4, size], [4, offset], [2, 0]]);
  const all = [...chunks, ...directory, end];
  const out = new Uint8Array(all.reduce((n, part) => n + part.length, 0));
  let at = 0;
  for (const part of all) {
    out.set(part, at);
    at += part.length;
  }
  return out;
}

const rows = 150000;
const sheet = [];
for (let r = 1; r <= rows; r++)
  sheet.push(`<row r="${r}"><c r="A${r}"><v>${r}</v></c><c r="B${r}" t="inlineStr"><is><t>line number ${r}</t></is></c></row>`);
const text = (s) => new TextEncoder().encode(s);
const relationships = 'http://schemas.openxmlformats.org/officeDocument/2006/relationships';
const workbook = zip([
  ['xl/workbook.xml', text(`<workbook xmlns:r="${relationships}"><sheets><sheet name="S" r:id="a"/></sheets></workbook>`)],
  ['xl/_rels/workbook.xml.rels', text(`<Relationships><Relationship Id="a" Type="${relationships}/worksheet" Target="worksheets/sheet1.xml"/></Relationships>`)],
  ['xl/worksheets/sheet1.xml', text('<worksheet><sheetData>' + sheet.join('') + '</sheetData></worksheet>')],
]);

const call = (name, args) =>
  fetch(`/ipc/${name}`, { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(args) });
let answered = false;
// Read out of the file first: WebKitGTK's scheme handler can't take a Blob
// as a request body (it crashes reading it).
const asFile = new Blob([workbook], { type: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet' });
const body = await asFile.arrayBuffer();
const sent = fetch('/ipc/spreadsheet_to_csv', { method: 'POST', headers: { 'Content-Type': 'application/octet-stream' }, body });
const conversion = sent.then(async (response) => {
  const csv = await response.json();
  answered = true;
  return csv;
});
let quickMeanwhile = 0;
while (!answered) {
  await call('is_first_launch', {});
  if (!answered) quickMeanwhile++;
}
const csv = await conversion;
return JSON.stringify({
  megabytes: Math.round(workbook.length / 1048576),
  lines: typeof csv === 'string' ? csv.split('\n').length - 1 : csv,
  quickMeanwhile,
});
