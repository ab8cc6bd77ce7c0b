// A list row's actions: link buttons in a wide window, a "⋯" menu in a
// narrow one (or always, with `menu`). Read-only books drop the actions
// that would change them.
import { useEffect, useRef, useState, type CSSProperties } from 'react';
import { useReadOnly } from '../companyData';
import { isWriteActionLabel } from '../ui';

export interface RowAction {
  label: string;
  onSelect: () => void;
}

const WIDE = 1100;
const ROW_PER_ACTION = 40;
const BELOW_MARGIN = 24;

export function RowActions({ actions, label, menu = false }: { actions: RowAction[]; label: string; menu?: boolean }) {
  const { readOnly } = useReadOnly();
  const kept = readOnly ? actions.filter((a) => !isWriteActionLabel(a.label)) : actions;
  if (kept.length === 0) return null;
  if (menu || window.innerWidth < WIDE) return <RowMenu actions={kept} label={label} />;
  return (
    <span className="row-actions">
      {kept.map((a) => (
        <button key={a.label} type="button" className="link-button" onClick={(e) => { e.stopPropagation(); a.onSelect(); }}>{a.label}</button>
      ))}
    </span>
  );
}

// Opens below its button when there is room for every action, else above;
// a click outside, Escape, scrolling or resizing closes it.
export function RowMenu({ actions, label }: { actions: RowAction[]; label: string }) {
  const [place, setPlace] = useState<CSSProperties | null>(null);
  const root = useRef<HTMLSpanElement>(null);
  const button = useRef<HTMLButtonElement>(null);

  useEffect(() => {
    if (!place) return undefined;
    const close = () => setPlace(null);
    const onPointer = (e: MouseEvent) => { if (!root.current?.contains(e.target as Node)) close(); };
    const onKey = (e: KeyboardEvent) => { if (e.key === 'Escape') close(); };
    window.addEventListener('mousedown', onPointer);
    window.addEventListener('keydown', onKey);
    window.addEventListener('scroll', close, true);
    window.addEventListener('resize', close);
    return () => {
      window.removeEventListener('mousedown', onPointer);
      window.removeEventListener('keydown', onKey);
      window.removeEventListener('scroll', close, true);
      window.removeEventListener('resize', close);
    };
  }, [place]);

  const open = () => {
    const box = button.current!.getBoundingClientRect();
    const fitsBelow = window.innerHeight - box.bottom > actions.length * ROW_PER_ACTION + BELOW_MARGIN;
    const right = window.innerWidth - box.right;
    setPlace(fitsBelow ? { top: box.bottom + 4, right } : { bottom: window.innerHeight - box.top + 4, right });
  };

  return (
    <span className="menu-anchor" ref={root} onClick={(e) => e.stopPropagation()}>
      <button ref={button} type="button" className="link-button row-menu-trigger" aria-label={label} aria-haspopup="menu" aria-expanded={place !== null} onClick={() => (place ? setPlace(null) : open())}>
        ⋯
      </button>
      {place && (
        <div className="menu-panel" role="menu" style={{ position: 'fixed', ...place }}>
          {actions.map((a) => (
            <button key={a.label} type="button" role="menuitem" className="menu-item" onClick={() => { setPlace(null); a.onSelect(); }}>{a.label}</button>
          ))}
        </div>
      )}
    </span>
  );
}
