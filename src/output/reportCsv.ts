// A report as a CSV file: named after the company, the report and its
// period, and opening with those three lines so the file says what it is
// once it has left the app.
import { safeFileName, toCsv, type CsvValue } from '../ui/csv';

export type ReportRows = ReadonlyArray<ReadonlyArray<CsvValue>>;

export function reportCsvFileName(company: string, name: string, period: string): string {
  return safeFileName(`${company} - ${name} - ${period}.csv`);
}

export function reportCsv(company: string, name: string, period: string, rows: ReportRows): string {
  return toCsv([[company], [name], [period], [], ...rows]);
}

// The file name at the end of a path, as the result line shows it.
export function fileNameOf(path: string): string {
  return path.split(/[\\/]/).pop() ?? path;
}
