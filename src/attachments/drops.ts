// Drop targets: places on screen that take files dropped onto the window.
// Screens register targets while they are shown; the one registered last
// (and still registered) is on top, names itself in the overlay while a drag
// is over the window, and alone receives the drop.
import { useEffect, useState } from 'react';
import { listenToWindowDrags, type WindowDrag } from '../shell';
import { showToast } from '../ui';

export interface DropTarget {
  label: string;
  onDrop: (paths: string[]) => void;
}

type LabelListener = (label: string | null) => void;

const targets: DropTarget[] = [];
const labelListeners = new Set<LabelListener>();
let shownLabel: string | null = null;
let installed = false;

function showLabel(label: string | null): void {
  if (label === shownLabel) return;
  shownLabel = label;
  for (const listener of [...labelListeners]) listener(label);
}

function topTarget(): DropTarget | undefined {
  return targets[targets.length - 1];
}

// What the page does with one of the window's drag events.
export function handleWindowDrag(drag: WindowDrag): void {
  switch (drag.type) {
    case 'enter':
    case 'over':
      showLabel(topTarget()?.label ?? null);
      return;
    case 'leave':
      showLabel(null);
      return;
    case 'drop': {
      showLabel(null);
      if (drag.refused) showToast(drag.refused, { error: true });
      const target = topTarget();
      if (target && drag.paths.length > 0) target.onDrop([...drag.paths]);
    }
  }
}

// Starts taking the window's drags, once per page load. Where the page can't
// get drops (browser mode) it simply gets none.
export function installDropListener(): void {
  if (installed) return;
  installed = true;
  listenToWindowDrags(handleWindowDrag).catch(() => undefined);
}

// Puts {label, onDrop} on top of the drop targets while the calling component
// is mounted and `enabled` holds; a changed label or onDrop re-registers it on
// top. Callers pass a stable onDrop (useCallback) so a re-render doesn't move
// their target above a later one.
export function useFileDrop(label: string, onDrop: (paths: string[]) => void, enabled = true): void {
  useEffect(() => {
    installDropListener();
  }, []);
  useEffect(() => {
    if (!enabled) return undefined;
    const target: DropTarget = { label, onDrop };
    targets.push(target);
    return () => {
      const index = targets.lastIndexOf(target);
      if (index >= 0) targets.splice(index, 1);
    };
  }, [label, onDrop, enabled]);
}

// The label to show while a drag is over the window, or null.
export function useDropLabel(): string | null {
  const [label, setLabel] = useState(shownLabel);
  useEffect(() => {
    installDropListener();
    labelListeners.add(setLabel);
    setLabel(shownLabel);
    return () => {
      labelListeners.delete(setLabel);
    };
  }, []);
  return label;
}

// For tests: forget every target and the label, as a page reload would.
export function resetDropsForTests(): void {
  targets.length = 0;
  showLabel(null);
}
