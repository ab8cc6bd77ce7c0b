import { useCallback, useEffect, useRef, useState } from 'react';
import { syncNow } from './commands';

// A sync started by hand. Its failure is not shown here: the pass reports
// how it went through the sync status, which the caller already shows.
export function useSyncRun() {
  const [running, setRunning] = useState(false);
  const live = useRef(true);
  useEffect(
    () => () => {
      live.current = false;
    },
    [],
  );
  const run = useCallback(() => {
    setRunning(true);
    syncNow()
      .catch(() => undefined)
      .finally(() => live.current && setRunning(false));
  }, []);
  return { running, run };
}
