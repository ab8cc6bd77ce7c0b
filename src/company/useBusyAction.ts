import { useCallback, useState } from 'react';
import { errorText } from '../shell';

// Every action of a screen runs the same way: busy while it runs, the last
// failure shown as one sentence, busy ended whatever happens.
export function useBusyAction() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = useCallback(async (action: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await action();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  }, []);
  return { busy, error, setError, run };
}
