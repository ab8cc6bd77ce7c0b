// One form's busy flag and failure text around its calls to the back end:
// busy while a call runs, its refusal shown as the form's error.
import { useState } from 'react';
import { errorText } from '../shell';

export function useServerCall() {
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const run = async (work: () => Promise<void>) => {
    setBusy(true);
    setError(null);
    try {
      await work();
    } catch (e) {
      setError(errorText(e));
    } finally {
      setBusy(false);
    }
  };
  return { busy, error, setError, run };
}
