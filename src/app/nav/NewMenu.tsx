import { useEffect, useRef, useState } from 'react';
import { useReadOnly } from '../../companyData';
import { newMenuGroups, type NewAction } from './navSections';
import { isAnyModifierKey, isMacPlatform, matchShortcut, shortcutFor, shortcutText } from './shortcuts';

// "+ New": every kind of transaction to start, by who it is with. Not there
// at all while the books are read-only.
export function NewMenu({ onNew, estimateName, compact }: { onNew: (action: NewAction) => void; estimateName: string; compact: boolean }) {
  const { readOnly } = useReadOnly();
  const [open, setOpen] = useState(false);
  const ref = useRef<HTMLDivElement>(null);
  const isMac = isMacPlatform();
  const hint = shortcutText('n', false, isMac);

  useEffect(() => {
    if (readOnly) return;
    const onKey = (event: KeyboardEvent) => {
      if (isAnyModifierKey(event, 'n')) {
        event.preventDefault();
        if (!event.repeat) setOpen((o) => !o);
      } else if (event.key === 'Escape' || matchShortcut(event, isMac)) {
        setOpen(false);
      }
    };
    window.addEventListener('keydown', onKey);
    return () => window.removeEventListener('keydown', onKey);
  }, [readOnly, isMac]);

  useEffect(() => {
    if (!open) return;
    const onPress = (event: MouseEvent) => {
      if (!ref.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);

  if (readOnly) return null;
  return (
    <div className="new-menu" ref={ref}>
      <button
        type="button"
        className="primary new-button"
        aria-label="New"
        title={`New (${hint})`}
        aria-haspopup="menu"
        aria-expanded={open}
        onClick={() => setOpen((o) => !o)}
      >
        <span aria-hidden="true" className="new-plus">
          +
        </span>
        {!compact && <span>New</span>}
        {!compact && <kbd className="shortcut-hint">{hint}</kbd>}
      </button>
      {open && (
        <div className="new-menu-panel" role="menu" aria-label="New">
          {newMenuGroups(estimateName).map((group) => (
            <div className="new-menu-group" key={group.name} role="group" aria-label={group.name}>
              <div className="new-menu-group-name">{group.name}</div>
              {group.items.map((item) => {
                const keys = shortcutFor(item.action, isMac);
                return (
                  <button
                    key={item.action}
                    type="button"
                    role="menuitem"
                    className="menu-item"
                    onClick={() => {
                      setOpen(false);
                      onNew(item.action);
                    }}
                  >
                    <span>{item.label}</span>
                    {keys && <kbd className="shortcut-hint">{keys}</kbd>}
                  </button>
                );
              })}
            </div>
          ))}
        </div>
      )}
    </div>
  );
}
