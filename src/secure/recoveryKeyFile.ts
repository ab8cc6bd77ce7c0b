// Keeping the recovery key as a small text file the user chooses the place of.
import { invoke } from '../shell';

export function recoveryKeyText(companyName: string, recoveryKey: string): string {
  return (
    `Wendrosil recovery key for ${companyName}\n\n${recoveryKey}\n\n` +
    'Keep this somewhere safe (printed, or in a password manager). It opens this company file and its backups if the password is ever forgotten.\n'
  );
}

// Answers whether a file was written; false when the user cancelled the panel.
export async function saveRecoveryKeyFile(companyName: string, recoveryKey: string): Promise<boolean> {
  const path = await invoke<string | null>('pick_save_path', {
    fileName: `${companyName} recovery key.txt`,
    filterName: 'Text',
    extensions: ['txt'],
  });
  if (!path) return false;
  await invoke<void>('write_payment_file', { path, contents: recoveryKeyText(companyName, recoveryKey) });
  return true;
}
