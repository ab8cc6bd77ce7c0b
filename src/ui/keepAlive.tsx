import { createContext, useContext, useEffect, useRef, useState, type ReactNode } from 'react';

// How many times the enclosing kept-alive page has been shown again. Loaders
// inside take it as an extra dependency, so a page that comes back into view
// re-reads its data while keeping its state.
const ShownCountContext = createContext(0);

export function useShownCount(): number {
  return useContext(ShownCountContext);
}

interface KeepAlivePageProps {
  shown: boolean;
  children: ReactNode;
}

// A page that stays mounted (with its scroll, filters and open rows) while
// another page is in front of it.
export function KeepAlivePage({ shown, children }: KeepAlivePageProps) {
  const [shownCount, setShownCount] = useState(0);
  const wasShown = useRef(shown);
  useEffect(() => {
    if (shown && !wasShown.current) setShownCount((n) => n + 1);
    wasShown.current = shown;
  }, [shown]);
  return (
    <div className="keep-alive-page" hidden={!shown}>
      <ShownCountContext.Provider value={shownCount}>{children}</ShownCountContext.Provider>
    </div>
  );
}
