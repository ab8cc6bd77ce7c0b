// The Print later box of the forms that pay by check: a new transaction
// starts from the last choice made on this computer, a saved one from whether
// it waits in the check queue; every change is remembered for the next form.
import { useCallback, useEffect, useState } from 'react';
import { isQueued, rememberedPrintLater, rememberPrintLater } from './checks';

export function usePrintLater(transactionId: number | null): [boolean, (on: boolean) => void] {
  const [on, setOn] = useState(() => (transactionId === null ? rememberedPrintLater() : false));
  useEffect(() => {
    if (transactionId === null) return;
    let live = true;
    isQueued(transactionId)
      .then((queued) => live && setOn(queued))
      .catch(() => undefined);
    return () => {
      live = false;
    };
  }, [transactionId]);
  const change = useCallback((next: boolean) => {
    setOn(next);
    rememberPrintLater(next);
  }, []);
  return [on, change];
}
