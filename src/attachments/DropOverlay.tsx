import { useLayoutEffect, useRef, useState } from 'react';
import { createPortal } from 'react-dom';
import { useDropLabel } from './drops';
import './attachments.css';

type PopoverElement = HTMLDivElement & { showPopover?: () => void; hidePopover?: () => void };

function supportsPopover(): boolean {
  return typeof HTMLElement !== 'undefined' && typeof (HTMLElement.prototype as PopoverElement).showPopover === 'function';
}

// The last modal dialog open on the page, if any.
function lastOpenDialog(): HTMLDialogElement | null {
  const open = document.querySelectorAll<HTMLDialogElement>('dialog[open]');
  return open.length > 0 ? open[open.length - 1] : null;
}

// Says where a drag over the window will go, in a layer over the whole
// window that lets the drop through to the window beneath. A manual popover
// lies above open modal dialogs; without popovers the layer goes inside the
// last open dialog, since anything outside it would sit under it.
export function DropOverlay() {
  const label = useDropLabel();
  if (label === null) return null;
  return <DropLayer label={label} />;
}

function DropLayer({ label }: { label: string }) {
  const ref = useRef<PopoverElement>(null);
  const [popover] = useState(supportsPopover);
  const [host] = useState(() => (popover ? null : lastOpenDialog()));

  useLayoutEffect(() => {
    const element = ref.current;
    if (!popover || !element) return undefined;
    element.showPopover?.();
    return () => {
      try {
        element.hidePopover?.();
      } catch {
        // Already gone from the top layer with its element.
      }
    };
  }, [popover]);

  const layer = (
    <div ref={ref} className="drop-overlay" popover={popover ? 'manual' : undefined} role="status" aria-live="polite">
      {label}
    </div>
  );
  return host ? createPortal(layer, host) : layer;
}
