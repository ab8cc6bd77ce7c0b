import { useEffect, type RefObject } from 'react';

// While a panel is open, Escape or a press anywhere outside it closes it.
export function useDismiss(open: boolean, panelRef: RefObject<HTMLElement | null>, close: () => void): void {
  useEffect(() => {
    if (!open) return undefined;
    const onKey = (event: KeyboardEvent) => event.key === 'Escape' && close();
    const onPress = (event: MouseEvent) => {
      if (!panelRef.current?.contains(event.target as Node)) close();
    };
    window.addEventListener('keydown', onKey);
    window.addEventListener('mousedown', onPress);
    return () => {
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('mousedown', onPress);
    };
  }, [open]);
}
