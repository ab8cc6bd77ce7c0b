import { useEffect, useRef, useState } from 'react';
import { listen } from '../shell';
import { dailyBackupState, type DailyBackupState } from './commands';

type DailyBackupEvent = DailyBackupState & { path: string };

// The open company's daily backup as it stands, kept current by the back end's
// "daily-backup" event (sent when one starts and when it ends); `onEnd` runs
// when one ends while the page shows, so the list of backups can catch up.
export function useDailyBackup(companyPath: string | undefined, onEnd: () => void): DailyBackupState | null {
  const [state, setState] = useState<DailyBackupState | null>(null);
  const ended = useRef(onEnd);
  ended.current = onEnd;
  useEffect(() => {
    if (!companyPath) return;
    let live = true;
    let stop: (() => void) | null = null;
    let heard = false;
    void listen<DailyBackupEvent>('daily-backup', ({ path, ...payload }) => {
      if (!live || path !== companyPath) return;
      heard = true;
      setState(payload);
      if (!payload.running) ended.current();
    }).then((unlisten) => {
      if (live) stop = unlisten;
      else unlisten();
    });
    // Asked once listening, so an end that comes in between isn't missed.
    void dailyBackupState()
      .then((answer) => {
        if (live && !heard) setState(answer);
      })
      .catch(() => undefined);
    return () => {
      live = false;
      stop?.();
    };
  }, [companyPath]);
  return state;
}
