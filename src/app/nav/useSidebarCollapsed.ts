// The sidebar's collapsed state: stored per machine, except that a narrow
// window always shows the icon rail and the toggle only opens it for a
// while, without touching what is stored.
import { useCallback, useEffect, useState } from 'react';
import { readStored, STORAGE_KEYS, writeStored } from '../../companyData';

export const NARROW_QUERY = '(max-width: 1100px)';

function matchesNarrow(): boolean {
  return typeof window.matchMedia === 'function' && window.matchMedia(NARROW_QUERY).matches;
}

export function useSidebarCollapsed(): { collapsed: boolean; narrow: boolean; toggle: () => void } {
  const [stored, setStored] = useState(() => readStored(STORAGE_KEYS.sidebarCollapsed) === '1');
  const [narrow, setNarrow] = useState(matchesNarrow);
  const [openedWhileNarrow, setOpenedWhileNarrow] = useState(false);

  useEffect(() => {
    if (typeof window.matchMedia !== 'function') return;
    const query = window.matchMedia(NARROW_QUERY);
    const changed = () => {
      setNarrow(query.matches);
      setOpenedWhileNarrow(false);
    };
    query.addEventListener('change', changed);
    return () => query.removeEventListener('change', changed);
  }, []);

  const toggle = useCallback(() => {
    if (narrow) {
      setOpenedWhileNarrow((open) => !open);
      return;
    }
    setStored((was) => {
      writeStored(STORAGE_KEYS.sidebarCollapsed, was ? '0' : '1');
      return !was;
    });
  }, [narrow]);

  return { collapsed: narrow ? !openedWhileNarrow : stored, narrow, toggle };
}
