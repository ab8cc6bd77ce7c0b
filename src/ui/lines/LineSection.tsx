import { useEffect, useRef, useState, type ReactNode } from 'react';
import { formatMoney } from '../../format';
import './lines.css';

interface LineSectionProps {
  title: string;
  open: boolean;
  onToggle: () => void;
  count: number;
  subtotal: number;
  noun: string;
  plain?: boolean;
  children: ReactNode;
}

// A collapsible block of lines; closed, it still tells how many lines it
// holds and what they add up to.
export function LineSection({ title, open, onToggle, count, subtotal, noun, plain = false, children }: LineSectionProps) {
  if (plain) return <>{children}</>;
  return (
    <section className={open ? 'line-section open' : 'line-section'}>
      <button type="button" className="line-section-header" aria-expanded={open} onClick={onToggle}>
        <span className="chevron" aria-hidden="true">
          {open ? '▾' : '▸'}
        </span>
        <span className="line-section-title">{title}</span>
        {!open && count > 0 && (
          <span className="line-section-summary">
            {`${count} ${noun}${count === 1 ? '' : 's'} · ${formatMoney(subtotal)}`}
          </span>
        )}
      </button>
      {open && <div className="line-section-body">{children}</div>}
    </section>
  );
}

// Open while the section has lines, and again whenever lines are added.
export function useSectionOpen(count: number): [boolean, (open: boolean) => void] {
  const [open, setOpen] = useState(count > 0);
  const lastCount = useRef(count);
  useEffect(() => {
    if (count > lastCount.current) setOpen(true);
    lastCount.current = count;
  }, [count]);
  return [open, setOpen];
}

// The sentence under a line that can't be saved as it is, across the table.
export function LineErrorRow({ error, columns }: { error: string | null | undefined; columns: number }) {
  if (!error) return null;
  return (
    <tr className="line-error">
      <td colSpan={columns}>{error}</td>
    </tr>
  );
}
