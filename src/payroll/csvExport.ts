import { saveCsvFile } from '../output';
import { errorText } from '../shell';
import { showToast } from '../ui';

// Saves a page's CSV export where the user chooses and says how it went.
export async function saveCsvWithToast(fileName: string, rows: () => Promise<string> | string): Promise<void> {
  try {
    const saved = await saveCsvFile(fileName, await rows());
    if (saved) showToast(`Saved ${saved}.`);
  } catch (e) {
    showToast(`Couldn't save: ${errorText(e)}`);
  }
}
