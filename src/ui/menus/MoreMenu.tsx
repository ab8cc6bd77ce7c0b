import { useEffect, useLayoutEffect, useState, type CSSProperties } from 'react';
import { useMenu } from './useMenu';
import './menus.css';

export interface MoreMenuItem {
  label: string;
  onSelect: () => void;
  danger?: boolean;
}

export interface MoreMenuProps {
  items: MoreMenuItem[];
  label?: string;
}

const GAP = 4;
const MARGIN = 8;

// Where the list goes: below the button, right-aligned with it, unless it
// doesn't fit there and there is more room above.
export function placeMenu(button: DOMRect, listHeight: number, windowHeight: number): CSSProperties {
  const roomBelow = windowHeight - button.bottom - GAP - MARGIN;
  const roomAbove = button.top - GAP - MARGIN;
  if (listHeight > roomBelow && roomAbove > roomBelow) {
    return { bottom: windowHeight - button.top + GAP, maxHeight: roomAbove };
  }
  return { top: button.bottom + GAP, maxHeight: listHeight > roomBelow ? roomBelow : undefined };
}

// A link with a chevron that opens a short list of secondary actions.
export function MoreMenu({ items, label = 'More' }: MoreMenuProps) {
  const menu = useMenu();
  const [place, setPlace] = useState<CSSProperties>({ visibility: 'hidden' });

  useLayoutEffect(() => {
    if (!menu.open) {
      setPlace({ visibility: 'hidden' });
      return;
    }
    const button = menu.triggerRef.current?.getBoundingClientRect();
    const list = menu.panelRef.current;
    if (!button || !list) return;
    const right = window.innerWidth - button.right;
    setPlace({ ...placeMenu(button, list.scrollHeight, window.innerHeight), right });
  }, [menu.open]);

  // A scroll outside the list would leave it hanging in the wrong place.
  useEffect(() => {
    if (!menu.open) return undefined;
    const onScroll = (event: Event) => {
      if (!menu.panelRef.current?.contains(event.target as Node)) menu.close();
    };
    const onKey = (event: KeyboardEvent) => {
      if (event.key === 'Escape') menu.close(true);
    };
    window.addEventListener('scroll', onScroll, true);
    window.addEventListener('keydown', onKey);
    return () => {
      window.removeEventListener('scroll', onScroll, true);
      window.removeEventListener('keydown', onKey);
    };
  }, [menu.open]);

  return (
    <div className="menu-anchor" ref={menu.rootRef}>
      <button
        ref={menu.triggerRef}
        type="button"
        className="link-button more-menu-trigger"
        aria-haspopup="menu"
        aria-expanded={menu.open}
        onClick={menu.toggle}
        onKeyDown={menu.onTriggerKeyDown}
      >
        {label} <span aria-hidden="true">▾</span>
      </button>
      {menu.open && (
        <div
          ref={menu.panelRef}
          className="menu-panel more-menu-panel"
          role="menu"
          aria-label={label}
          style={{ position: 'fixed', ...place }}
          onKeyDown={menu.onPanelKeyDown}
        >
          {items.map((item) => (
            <button
              key={item.label}
              type="button"
              role="menuitem"
              className={item.danger ? 'menu-item menu-item-danger' : 'menu-item'}
              onClick={() => {
                menu.close();
                item.onSelect();
              }}
            >
              {item.label}
            </button>
          ))}
        </div>
      )}
    </div>
  );
}
