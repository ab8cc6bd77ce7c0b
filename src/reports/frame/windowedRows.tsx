// Long reports draw only the rows near the view, with spacer rows standing
// for the rest; printing draws them all.
import { useEffect, useRef, useState } from 'react';

export const ROW_HEIGHT = 30;
const ROWS_DRAWN_AROUND = 60;

export function useWindowedRows(count: number) {
  const anchor = useRef<HTMLTableElement>(null);
  const [range, setRange] = useState({ first: 0, last: Math.min(count, ROWS_DRAWN_AROUND * 2) });
  const [printing, setPrinting] = useState(false);
  useEffect(() => {
    const update = () => {
      const top = anchor.current?.getBoundingClientRect().top ?? 0;
      const firstVisible = Math.max(0, Math.floor(-top / ROW_HEIGHT));
      const visible = Math.ceil(window.innerHeight / ROW_HEIGHT);
      setRange({ first: Math.max(0, firstVisible - ROWS_DRAWN_AROUND), last: Math.min(count, firstVisible + visible + ROWS_DRAWN_AROUND) });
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
  }, [count]);
  return { anchor, first: printing ? 0 : range.first, last: printing ? count : range.last };
}


// The rows of a windowed table that are not drawn, as one empty row of their
// height, so the scroll bar stays true.
export function SkippedRows({ count }: { count: number }) {
  return count > 0 ? <tr aria-hidden="true" style={{ height: count * ROW_HEIGHT }} /> : null;
}
