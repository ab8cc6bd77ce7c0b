// The back end's update commands.
import { invoke } from '../shell';

// An update that is installed and waits for a restart.
export interface UpdateInfo {
  version: string;
  notes: string | null;
}

export function installedUpdate(): Promise<UpdateInfo | null> {
  return invoke<UpdateInfo | null>('installed_update');
}

// Answers the sentence saying what the check found; fails with why it couldn't.
export function checkForUpdate(): Promise<string> {
  return invoke<string>('check_for_update');
}

// The program restarts into the installed release; the promise never settles
// unless the restart failed.
export function restartForUpdate(): Promise<void> {
  return invoke<void>('restart_for_update');
}
