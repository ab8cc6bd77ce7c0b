import { useCallback, useEffect, useRef, useState, type KeyboardEvent } from 'react';

// The open state and keyboard handling every menu shares: a press outside
// closes it, Escape closes it and hands the focus back to its button, and
// the arrow keys, Home and End move between the enabled items.
export function useMenu() {
  const [open, setOpen] = useState(false);
  const rootRef = useRef<HTMLDivElement>(null);
  const triggerRef = useRef<HTMLButtonElement>(null);
  const panelRef = useRef<HTMLDivElement>(null);
  const focusFirst = useRef(false);

  const close = useCallback((refocus = false) => {
    setOpen(false);
    if (refocus) triggerRef.current?.focus();
  }, []);

  useEffect(() => {
    if (!open) return undefined;
    const onPress = (event: MouseEvent) => {
      if (!rootRef.current?.contains(event.target as Node)) setOpen(false);
    };
    document.addEventListener('mousedown', onPress);
    return () => document.removeEventListener('mousedown', onPress);
  }, [open]);

  // Opened from the keyboard, the first item takes the focus.
  useEffect(() => {
    if (open && focusFirst.current) {
      focusFirst.current = false;
      menuItems(panelRef.current)[0]?.focus();
    }
  }, [open]);

  const toggle = () => setOpen((was) => !was);

  const onTriggerKeyDown = (event: KeyboardEvent) => {
    if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
      event.preventDefault();
      if (open) menuItems(panelRef.current)[0]?.focus();
      else {
        focusFirst.current = true;
        setOpen(true);
      }
    } else if (event.key === 'Escape' && open) {
      event.preventDefault();
      event.stopPropagation();
      close();
    }
  };

  const onPanelKeyDown = (event: KeyboardEvent) => {
    const items = menuItems(panelRef.current);
    const at = items.indexOf(document.activeElement as HTMLElement);
    const moveTo = (index: number) => items[(index + items.length) % items.length]?.focus();
    switch (event.key) {
      case 'ArrowDown':
        event.preventDefault();
        moveTo(at + 1);
        break;
      case 'ArrowUp':
        event.preventDefault();
        moveTo(at < 0 ? items.length - 1 : at - 1);
        break;
      case 'Home':
        event.preventDefault();
        moveTo(0);
        break;
      case 'End':
        event.preventDefault();
        moveTo(items.length - 1);
        break;
      case 'Escape':
        event.preventDefault();
        event.stopPropagation();
        close(true);
        break;
      case 'Tab':
        setOpen(false);
        break;
      default:
    }
  };

  return { open, setOpen, close, toggle, rootRef, triggerRef, panelRef, onTriggerKeyDown, onPanelKeyDown };
}

function menuItems(panel: HTMLElement | null): HTMLElement[] {
  if (!panel) return [];
  return [...panel.querySelectorAll<HTMLElement>('[role="menuitem"]:not(:disabled)')];
}
