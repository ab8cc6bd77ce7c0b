// Saving a CSV file where the user chooses, through the native save panel.
import { invoke } from '../shell';

// Answers the saved file's path, or null when the user cancelled the panel.
// A failure rejects with the back end's sentence.
export async function saveCsvFile(fileName: string, contents: string): Promise<string | null> {
  const path = await invoke<string | null>('pick_save_path', {
    fileName,
    filterName: 'CSV spreadsheet',
    extensions: ['csv'],
  });
  if (!path) return null;
  await invoke('write_csv_file', { path, contents });
  return path;
}
