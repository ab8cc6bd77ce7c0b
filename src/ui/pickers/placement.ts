import { useLayoutEffect, useState, type RefObject } from 'react';

export interface ListPlacement {
  top?: number;
  bottom?: number;
  left: number;
  width: number;
  maxHeight: number;
}

const MARGIN = 12;
const MIN_ROOM = 160;
const MIN_HEIGHT = 120;
const MAX_HEIGHT = 280;

// Under the input and as wide as it, or above it when the room below is
// short and the room above larger.
export function listPlacement(input: DOMRect, windowHeight: number): ListPlacement {
  const below = windowHeight - input.bottom - MARGIN;
  const above = input.top - MARGIN;
  const up = below < MIN_ROOM && above > below;
  const room = up ? above : below;
  const maxHeight = Math.min(MAX_HEIGHT, Math.max(MIN_HEIGHT, room));
  return up
    ? { bottom: windowHeight - input.top, left: input.left, width: input.width, maxHeight }
    : { top: input.bottom, left: input.left, width: input.width, maxHeight };
}

// Keeps a fixed-position popup beside its anchor while the page scrolls or
// the window changes size.
export function useFollowAnchor<T>(
  open: boolean,
  anchor: RefObject<HTMLElement | null>,
  place: (box: DOMRect) => T,
): T | null {
  const [placement, setPlacement] = useState<T | null>(null);
  useLayoutEffect(() => {
    if (!open) return undefined;
    const update = () => {
      if (anchor.current) setPlacement(place(anchor.current.getBoundingClientRect()));
    };
    update();
    window.addEventListener('scroll', update, true);
    window.addEventListener('resize', update);
    return () => {
      window.removeEventListener('scroll', update, true);
      window.removeEventListener('resize', update);
    };
  }, [open]);
  return placement;
}
