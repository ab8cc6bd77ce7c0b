// A choice of several things from a long list: a button that says what is
// chosen, opening a panel with a search box and a checkbox per option (the
// chosen ones first).
import { useMemo, useRef, useState } from 'react';
import { useDismiss, withMember } from '../../ui';

export interface PickOption {
  id: number;
  name: string;
  hint?: string;
}

export interface PickManyProps {
  label: string;
  allLabel: string;
  noun: string;
  options: readonly PickOption[];
  value: readonly number[];
  onChange: (ids: number[]) => void;
}

export function pickManyText(allLabel: string, noun: string, options: readonly PickOption[], value: readonly number[]): string {
  if (value.length === 0) return allLabel;
  if (value.length === 1) return options.find((o) => o.id === value[0])?.name ?? `1 ${noun}`;
  return `${value.length} ${noun}`;
}

export function PickMany({ label, allLabel, noun, options, value, onChange }: PickManyProps) {
  const [open, setOpen] = useState(false);
  const [search, setSearch] = useState('');
  const panelRef = useRef<HTMLDivElement>(null);
  useDismiss(open, panelRef, () => setOpen(false));
  const chosen = useMemo(() => new Set(value), [value]);
  // The chosen ones come first as they were when the panel opened, so ticking
  // a box doesn't move it. The options themselves are read as they come: the
  // panel may open before the list has loaded.
  const [firstWhenOpened, setFirstWhenOpened] = useState<ReadonlySet<number>>(new Set());
  const order = useMemo(
    () => [...options.filter((o) => firstWhenOpened.has(o.id)), ...options.filter((o) => !firstWhenOpened.has(o.id))],
    [options, firstWhenOpened],
  );
  const openPanel = () => {
    setFirstWhenOpened(new Set(chosen));
    setSearch('');
    setOpen(!open);
  };
  const needle = search.trim().toLowerCase();
  const shown = needle ? order.filter((o) => o.name.toLowerCase().includes(needle)) : order;

  return (
    <div className="field pick-many menu-anchor" ref={panelRef}>
      <span>{label}</span>
      <button type="button" className="secondary pick-many-button" aria-expanded={open} aria-label={label} onClick={openPanel}>
        {pickManyText(allLabel, noun, options, value)}
      </button>
      {open && (
        <div className="customize-panel pick-many-panel" role="dialog" aria-label={label}>
          <input type="search" placeholder="Search" aria-label={`Search ${noun}`} value={search} onChange={(e) => setSearch(e.target.value)} autoFocus />
          <div className="pick-many-list">
            {shown.length === 0 && <p className="muted">No matches.</p>}
            {shown.map((option) => (
              <label key={option.id} className="check">
                <input
                  type="checkbox"
                  checked={chosen.has(option.id)}
                  onChange={(e) => onChange([...withMember(chosen, option.id, e.target.checked)])}
                />{' '}
                {option.name}
                {option.hint && <span className="muted"> · {option.hint}</span>}
              </label>
            ))}
          </div>
          <div className="form-actions">
            <button type="button" className="secondary" disabled={value.length === 0} onClick={() => onChange([])}>
              {allLabel}
            </button>
            <span className="spacer" />
            <button type="button" className="primary" onClick={() => setOpen(false)}>
              Done
            </button>
          </div>
        </div>
      )}
    </div>
  );
}
