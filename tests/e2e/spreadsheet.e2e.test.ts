import { readFileSync } from 'node:fs';
import { request as httpRequest } from 'node:http';
import { join } from 'node:path';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { repoRoot, startApp, type RunningApp } from './harness';

// Workbooks sent through the bridge as the page sends a chosen file: its bytes
// as a JSON array. The fixtures are generated (scripts/make-spreadsheet-fixtures.sh).
const fixtures = join(repoRoot, 'native/src/spreadsheet/testdata');
const bytesOf = (name: string): number[] => Array.from(readFileSync(join(fixtures, name)));

// The CSV that the conversion's rules give for the workbook of every cell kind:
// numbers without exponents, trimmed and quoted texts, ISO dates, booleans,
// empty errors, an empty row, every row as wide as the range.
const everyKindCsv =
  '3,2.5,-4,0.0000001\n' +
  '"Acme, Inc.","say ""hi""","line one\nline two",Hello World\n' +
  'true,false,,2024-01-01\n' +
  '1900-03-01,1899-12-30,1899-12-29,2024-01-01\n' +
  '1234.5,2,total,true\n' +
  ',,,end\n' +
  ',,,\n' +
  '100000000000000000000,-0.25,,\n';

function callOnFreshConnection(app: RunningApp, name: string, body: string): Promise<{ status: number; body: unknown }> {
  return new Promise((done, failed) => {
    const request = httpRequest(
      `${app.origin}/ipc/${name}`,
      {
        method: 'POST',
        agent: false,
        headers: { 'Content-Type': 'application/json', Authorization: `Bearer ${app.token}` },
      },
      (response) => {
        let text = '';
        response.setEncoding('utf8');
        response.on('data', (chunk) => (text += chunk));
        response.on('end', () => done({ status: response.statusCode ?? 0, body: JSON.parse(text) }));
      },
    );
    request.on('error', failed);
    request.end(body);
  });
}

function peakMemoryMb(pid: number): number {
  const status = readFileSync(`/proc/${pid}/status`, 'utf8');
  const kb = Number(/VmHWM:\s+(\d+)/.exec(status)?.[1] ?? 'NaN');
  return kb / 1024;
}

describe('spreadsheet_to_csv through the bridge', () => {
  let app: RunningApp;
  beforeAll(async () => {
    app = await startApp();
  });
  afterAll(async () => {
    await app?.stop();
  });

  test.each(['every-kind.xlsx', 'every-kind.xlsm', 'every-kind.xlsb', 'every-kind.xls', 'every-kind.ods', 'out-of-order.xls'])(
    '%s gives the CSV of its first sheet with cells',
    async (file) => {
      await expect(app.call('spreadsheet_to_csv', { bytes: bytesOf(file) })).resolves.toEqual({
        status: 200,
        body: everyKindCsv,
      });
    },
  );

  test.each([
    ['not-a-workbook.txt', "Couldn't read that spreadsheet: Cannot detect file format"],
    ['unreadable-first-sheet.xlsx', "Couldn't read sheet “First”: Its part xl/worksheets/sheet1.xml is missing."],
    ['empty.xlsx', 'That spreadsheet is empty.'],
  ])('%s answers its failure text', async (file, text) => {
    await expect(app.call('spreadsheet_to_csv', { bytes: bytesOf(file) })).resolves.toEqual({ status: 400, body: text });
  });

  test('more than 20 MB is refused', async () => {
    // Building this text on a busy machine can take longer than the server
    // keeps an idle connection open, so it goes down a connection of its own.
    const body = JSON.stringify({ bytes: new Array(20 * 1024 * 1024 + 1).fill(0) });
    await expect(callOnFreshConnection(app, 'spreadsheet_to_csv', body)).resolves.toEqual({
      status: 400,
      body: 'That file is larger than 20 MB.',
    });
  });

  test.each([
    ['zip-bomb.xlsx', "Couldn't read sheet “Sheet1”: It unpacks to more than 1024 MB, more than can be read."],
    ['entity-bomb.xlsx', "Couldn't read that spreadsheet: Cannot detect file format"],
    [
      'corners.xlsx',
      "Couldn't read sheet “Sheet1”: Its cells span 1,048,576 rows by 16,384 columns (17,179,869,184 cells), more than the 10,000,000 that can be read.",
    ],
    ['repeated-cells.ods', "Couldn't read sheet “Sheet1”: It holds more than 10,000,000 cells, more than can be read."],
    ['fat-loop.xls', "Couldn't read that spreadsheet: Cannot detect file format"],
    ['truncated.xls', "Couldn't read that spreadsheet: Cannot detect file format"],
  ])('hostile %s answers one sentence in time', async (file, text) => {
    // A guard against a reader that never stops, not a speed goal: a quiet
    // machine answers each of these in well under 10 seconds.
    const started = Date.now();
    await expect(app.call('spreadsheet_to_csv', { bytes: bytesOf(file) })).resolves.toEqual({ status: 400, body: text });
    expect(Date.now() - started).toBeLessThan(60_000);
  });

  test('after the hostile files the process is well under 1 GiB and answers the next call', async () => {
    expect(peakMemoryMb(app.pid)).toBeLessThan(1024);
    await expect(app.call('spreadsheet_to_csv', { bytes: bytesOf('every-kind.ods') })).resolves.toEqual({
      status: 200,
      body: everyKindCsv,
    });
  });
});
