// Files dragged onto the window from outside. The desktop window registers
// every dropped file as chosen by the user before the page hears of the drop,
// then hands the page its drag events by calling window.__wendrosilDrag:
// enter, over, leave, and drop with the dropped files' paths (and, when some
// files were left out because their names aren't usable text, the sentence
// that says so).
//
// A browser never tells a page where a dropped file lives, so browser mode
// has no drags to offer: listening there fails.

import type { UnlistenFn } from './events';
import { shellMode } from './mode';

export type WindowDrag =
  | { type: 'enter' | 'over' | 'leave' }
  | { type: 'drop'; paths: string[]; refused?: string | null };

export type WindowDragHandler = (drag: WindowDrag) => void;

declare global {
  interface Window {
    __wendrosilDrag?: WindowDragHandler;
  }
}

export const NO_WINDOW_DRAGS_TEXT = 'Files dropped here reach the application only in its own window.';

// Takes the window's drags; one handler at a time (the page installs one).
export async function listenToWindowDrags(handler: WindowDragHandler): Promise<UnlistenFn> {
  if (shellMode() !== 'desktop') throw NO_WINDOW_DRAGS_TEXT;
  window.__wendrosilDrag = handler;
  return () => {
    if (window.__wendrosilDrag === handler) delete window.__wendrosilDrag;
  };
}
