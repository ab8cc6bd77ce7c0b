import { saveCsvFile } from '../output';
import { errorText } from '../shell';
import { safeFileName, toCsv, type CsvValue } from '../ui';

// Saves rows as "{company} - {what}.csv" and answers the toast to show.
export async function exportRows(companyName: string, what: string, rows: CsvValue[][]): Promise<string | null> {
  const fileName = safeFileName(`${companyName} - ${what}.csv`);
  try {
    const path = await saveCsvFile(fileName, toCsv(rows));
    return path ? `Saved ${fileName}.` : null;
  } catch (e) {
    return `Couldn't save: ${errorText(e)}`;
  }
}
