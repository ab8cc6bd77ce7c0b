import { createContext, useContext, useEffect, useState } from 'react';
import { readStored, STORAGE_KEYS, writeStored } from '../companyData';

export const SHORTCUTS_CHANGED_EVENT = 'wendrosil:shortcuts-changed';

// The page being shown and its pin label; the App root provides it, and
// pages without a label cannot be pinned.
export interface PinTarget {
  pageId: string;
  label: string | null;
}

export const PinContext = createContext<PinTarget | null>(null);

export function readShortcuts(): string[] {
  try {
    const stored: unknown = JSON.parse(readStored(STORAGE_KEYS.shortcuts) ?? '[]');
    return Array.isArray(stored) ? stored.filter((id): id is string => typeof id === 'string') : [];
  } catch {
    return [];
  }
}

export function togglePinned(pageId: string): void {
  const pinned = readShortcuts();
  const next = pinned.includes(pageId) ? pinned.filter((id) => id !== pageId) : [...pinned, pageId];
  writeStored(STORAGE_KEYS.shortcuts, JSON.stringify(next));
  window.dispatchEvent(new Event(SHORTCUTS_CHANGED_EVENT));
}

export function useShortcuts(): string[] {
  const [pinned, setPinned] = useState(readShortcuts);
  useEffect(() => {
    const reread = () => setPinned(readShortcuts());
    window.addEventListener(SHORTCUTS_CHANGED_EVENT, reread);
    return () => window.removeEventListener(SHORTCUTS_CHANGED_EVENT, reread);
  }, []);
  return pinned;
}

export function PinButton() {
  const target = useContext(PinContext);
  const pinned = useShortcuts();
  if (!target?.label) return null;
  const isPinned = pinned.includes(target.pageId);
  return (
    <button
      type="button"
      className={isPinned ? 'pin-ribbon pinned no-print' : 'pin-ribbon no-print'}
      aria-pressed={isPinned}
      aria-label={isPinned ? `Remove ${target.label} from Shortcuts` : `Add ${target.label} to Shortcuts`}
      title={isPinned ? 'Remove from Shortcuts' : 'Add to Shortcuts'}
      onClick={() => togglePinned(target.pageId)}
    >
      <svg viewBox="0 0 16 16" width="14" height="14" aria-hidden="true">
        <path d="M4 1.5h8v13l-4-3-4 3z" fill={isPinned ? 'currentColor' : 'none'} stroke="currentColor" strokeWidth="1.4" />
      </svg>
    </button>
  );
}
