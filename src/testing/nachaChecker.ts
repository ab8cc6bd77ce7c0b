// A reader of NACHA files written apart from the builder, for tests: it takes
// a file's text, checks every rule a bank checks on upload and answers what it
// found, so tests compare against what a bank would read rather than against
// the builder's own arithmetic.

export interface CheckedEntry {
  batch: number;
  code: string;
  routing: string;
  account: string;
  amount: number;
  id: string;
  name: string;
  trace: string;
  addenda: string | null;
}

export interface CheckedBatch {
  serviceClass: string;
  entryClass: string;
  number: number;
  description: string;
  effectiveDate: string;
  count: number;
  hash: string;
  debit: number;
  credit: number;
}

export interface CheckedFile {
  problems: string[];
  records: string[];
  types: string;
  header: { destination: string; origin: string; date: string; time: string; modifier: string; bankName: string; companyName: string };
  batches: CheckedBatch[];
  entries: CheckedEntry[];
  control: { batches: number; blocks: number; count: number; hash: string; debit: number; credit: number };
  fillers: number;
}

const field = (record: string, from: number, to: number) => record.slice(from - 1, to);

function abaValid(routing: string): boolean {
  if (!/^\d{9}$/.test(routing)) return false;
  const weights = [3, 7, 1, 3, 7, 1, 3, 7, 1];
  let sum = 0;
  for (let i = 0; i < 9; i++) sum += weights[i] * Number(routing[i]);
  return sum % 10 === 0;
}

const ALLOWED = /^[A-Z0-9 .,&'/()#-]*$/;

export function checkNachaFile(text: string): CheckedFile {
  const problems: string[] = [];
  const fail = (message: string) => problems.push(message);
  if (!text.endsWith('\r\n')) fail('the file does not end with CR LF');
  const records = text.split('\r\n');
  records.pop();
  records.forEach((record, i) => {
    if (record.length !== 94) fail(`record ${i + 1} has ${record.length} characters`);
    if (/[\r\n]/.test(record)) fail(`record ${i + 1} holds a bare line break`);
    if (!/^[\x20-\x7e]*$/.test(record)) fail(`record ${i + 1} holds characters outside printable ASCII`);
  });
  let fillers = 0;
  while (fillers < records.length && records[records.length - 1 - fillers] === '9'.repeat(94)) fillers++;
  const body = records.slice(0, records.length - fillers);
  const types = body.map((r) => r[0]).join('');
  if (!/^1(5(67?)+8)+9$/.test(types)) fail(`record types ${types} break the file grammar`);
  if (records.length % 10 !== 0) fail(`${records.length} records are not whole blocks of 10`);
  if (fillers >= 10) fail('a whole block of fillers');

  const head = body[0] ?? '';
  const header = {
    destination: field(head, 4, 13),
    origin: field(head, 14, 23),
    date: field(head, 24, 29),
    time: field(head, 30, 33),
    modifier: field(head, 34, 34),
    bankName: field(head, 41, 63),
    companyName: field(head, 64, 86),
  };
  if (field(head, 1, 3) !== '101') fail('file header does not begin 101');
  if (field(head, 35, 40) !== '094101') fail('file header record size, blocking or format code');
  if (!abaValid(header.destination.slice(1))) fail('immediate destination is not a valid routing number');
  if (!/^[A-Z0-9]$/.test(header.modifier)) fail('file ID modifier');
  for (const part of [header.bankName, header.companyName, header.origin]) if (!ALLOWED.test(part)) fail('header text');

  const batches: CheckedBatch[] = [];
  const entries: CheckedEntry[] = [];
  let open: { header: string; count: number; hash: number; debit: number; credit: number } | null = null;
  let lastEntry: CheckedEntry | null = null;
  for (const record of body.slice(1, -1)) {
    const type = record[0];
    if (type === '5') {
      open = { header: record, count: 0, hash: 0, debit: 0, credit: 0 };
      if (!ALLOWED.test(field(record, 5, 20)) || !ALLOWED.test(field(record, 54, 63))) fail('batch header text');
      if (!/^[A-Z0-9]/.test(field(record, 5, 20))) fail('blank company name');
      if (!/[A-Z0-9]/.test(field(record, 54, 63))) fail('blank entry description');
    } else if (type === '6' && open) {
      const routing = field(record, 4, 12);
      if (!abaValid(routing)) fail(`entry routing ${routing} fails its check digit`);
      const entry: CheckedEntry = {
        batch: Number(field(open.header, 88, 94)),
        code: field(record, 2, 3),
        routing,
        account: field(record, 13, 29).trimEnd(),
        amount: Number(field(record, 30, 39)),
        id: field(record, 40, 54).trimEnd(),
        name: field(record, 55, 76).trimEnd(),
        trace: field(record, 80, 94),
        addenda: null,
      };
      if (!/[A-Z0-9]/.test(entry.name)) fail('blank receiver name');
      if (!ALLOWED.test(field(record, 13, 76))) fail('entry text');
      if (field(record, 77, 78) !== '  ') fail('discretionary data');
      if (!/^(22|32|27|37)$/.test(entry.code)) fail(`transaction code ${entry.code}`);
      if (field(record, 79, 79) !== '0' && field(record, 79, 79) !== '1') fail('addenda indicator');
      if (entry.trace.slice(0, 8) !== field(open.header, 80, 87)) fail('trace number does not begin with the ODFI');
      open.count += 1;
      open.hash += Number(routing.slice(0, 8));
      if (entry.code === '27' || entry.code === '37') open.debit += entry.amount;
      else open.credit += entry.amount;
      entries.push(entry);
      lastEntry = entry;
    } else if (type === '7' && open && lastEntry) {
      if (field(record, 2, 3) !== '05' || field(record, 84, 87) !== '0001') fail('addenda type or sequence');
      if (field(record, 88, 94) !== lastEntry.trace.slice(-7)) fail('addenda does not name its entry');
      if (!ALLOWED.test(field(record, 4, 83))) fail('addenda text');
      lastEntry.addenda = field(record, 4, 83).trimEnd();
      open.count += 1;
    } else if (type === '8' && open) {
      const batch: CheckedBatch = {
        serviceClass: field(open.header, 2, 4),
        entryClass: field(open.header, 51, 53),
        number: Number(field(open.header, 88, 94)),
        description: field(open.header, 54, 63).trimEnd(),
        effectiveDate: field(open.header, 70, 75),
        count: Number(field(record, 5, 10)),
        hash: field(record, 11, 20),
        debit: Number(field(record, 21, 32)),
        credit: Number(field(record, 33, 44)),
      };
      if (field(record, 2, 4) !== batch.serviceClass) fail('batch control service class');
      if (batch.count !== open.count) fail(`batch ${batch.number} counts ${batch.count}, holds ${open.count}`);
      if (batch.hash !== String(open.hash % 1e10).padStart(10, '0')) fail(`batch ${batch.number} entry hash`);
      if (batch.debit !== open.debit || batch.credit !== open.credit) fail(`batch ${batch.number} totals`);
      if (field(record, 45, 54) !== field(open.header, 41, 50)) fail('batch control company ID');
      if (field(record, 80, 94) !== field(open.header, 80, 94)) fail('batch control ODFI or number');
      if (batch.number !== batches.length + 1) fail('batches are not numbered 1, 2, …');
      batches.push(batch);
      open = null;
    }
  }
  entries.forEach((entry, i) => {
    if (Number(entry.trace.slice(-7)) !== i + 1) fail(`entry ${i + 1} has trace sequence ${entry.trace.slice(-7)}`);
  });

  const tail = body[body.length - 1] ?? '';
  const control = {
    batches: Number(field(tail, 2, 7)),
    blocks: Number(field(tail, 8, 13)),
    count: Number(field(tail, 14, 21)),
    hash: field(tail, 22, 31),
    debit: Number(field(tail, 32, 43)),
    credit: Number(field(tail, 44, 55)),
  };
  if (control.batches !== batches.length) fail('file batch count');
  if (control.blocks !== records.length / 10) fail('file block count');
  if (control.count !== batches.reduce((s, b) => s + b.count, 0)) fail('file entry/addenda count');
  const hash = entries.reduce((s, e) => s + Number(e.routing.slice(0, 8)), 0) % 1e10;
  if (control.hash !== String(hash).padStart(10, '0')) fail('file entry hash');
  if (control.debit !== batches.reduce((s, b) => s + b.debit, 0)) fail('file debit total');
  if (control.credit !== batches.reduce((s, b) => s + b.credit, 0)) fail('file credit total');
  if (field(tail, 56, 94) !== ' '.repeat(39)) fail('file control reserved space');

  return { problems, records, types, header, batches, entries, control, fillers };
}
