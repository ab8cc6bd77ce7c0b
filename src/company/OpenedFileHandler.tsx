import { useEffect, useState } from 'react';
import { listen } from '../shell';
import { useStartupTurn } from '../ui';
import { BackupDialog } from './BackupDialog';
import { takeOpenedFile } from './commands';
import { isBackupFile } from './fileNames';
import { openAndReload } from './openAndReload';

// Files opened from the file manager: one opened before the page was ready
// is taken when this starts, later ones as their event arrives. A backup is
// described before anything happens to it; a company file is opened.
// The backup's dialog is one of the questions asked at start and waits for
// its turn.
export function OpenedFileHandler() {
  const [backup, setBackup] = useState<string | null>(null);
  // Whether the file opened before the page was ready has been asked for.
  const [taken, setTaken] = useState(false);
  const myTurn = useStartupTurn('opened-file', backup !== null ? true : taken ? false : undefined);

  useEffect(() => {
    let live = true;
    const take = () => {
      takeOpenedFile()
        .then(
          (path) => {
            if (!live || !path) return;
            if (isBackupFile(path)) setBackup(path);
            else openAndReload(path);
          },
          () => undefined,
        )
        .finally(() => live && setTaken(true));
    };
    take();
    let stop: (() => void) | null = null;
    void listen('file-opened', take).then((unlisten) => {
      if (live) stop = unlisten;
      else unlisten();
    });
    return () => {
      live = false;
      stop?.();
    };
  }, []);

  return backup && myTurn ? <BackupDialog path={backup} onClose={() => setBackup(null)} /> : null;
}
