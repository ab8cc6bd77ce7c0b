// Long tables draw only the rows near the view: the hook answers the slice
// [first, last) to draw, and the table stands spacer rows of rowHeight for
// the rest. Printing draws every row.
import { useEffect, useRef, useState } from 'react';

export function useWindowedRows<T extends HTMLElement = HTMLTableElement>(count: number, rowHeight: number, drawnAround = 60) {
  const anchor = useRef<T>(null);
  const [range, setRange] = useState({ first: 0, last: Math.min(count, drawnAround * 2) });
  const [printing, setPrinting] = useState(false);
  useEffect(() => {
    const update = () => {
      const top = anchor.current?.getBoundingClientRect().top ?? 0;
      const firstVisible = Math.max(0, Math.floor(-top / rowHeight));
      const visible = Math.ceil(window.innerHeight / rowHeight);
      setRange({ first: Math.max(0, firstVisible - drawnAround), last: Math.min(count, firstVisible + visible + drawnAround) });
    };
    update();
    const before = () => setPrinting(true);
    const after = () => setPrinting(false);
    window.addEventListener('scroll', update, true);
    window.addEventListener('resize', update);
    window.addEventListener('beforeprint', before);
    window.addEventListener('afterprint', after);
    return () => {
      window.removeEventListener('scroll', update, true);
      window.removeEventListener('resize', update);
      window.removeEventListener('beforeprint', before);
      window.removeEventListener('afterprint', after);
    };
  }, [count, rowHeight, drawnAround]);
  return { anchor, first: printing ? 0 : range.first, last: printing ? count : range.last };
}
