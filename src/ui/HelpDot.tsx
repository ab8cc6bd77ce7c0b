import { createContext, useContext, type ReactNode } from 'react';

// A place in the built-in guides: a guide and, optionally, one of its sections.
export interface HelpTarget {
  guide: string;
  section?: string | null;
}

// How a help button shows a guide over the current screen. The frame fills it
// with the help dialog; without one (a screen drawn on its own, as in a unit
// test) a help button opens the Help page instead.
export const HelpDialogContext = createContext<((target: HelpTarget) => void) | null>(null);

// Shows the Help page at a target: the frame listens for the window event
// "wendrosil:help" and, once a changed form has been dealt with, shows Help.
export function openHelpPage(target: HelpTarget | null): void {
  window.dispatchEvent(new CustomEvent('wendrosil:help', { detail: target }));
}

export interface HelpDotProps {
  guide: string;
  section?: string;
  // The link's text; with `icon`, the small button's label and title.
  children?: ReactNode;
  icon?: boolean;
}

// Opens a help guide at a section in a dialog over the current screen, so
// the user keeps their place.
export function HelpDot({ guide, section, children = 'How this works', icon = false }: HelpDotProps) {
  const showDialog = useContext(HelpDialogContext);
  const openGuide = () => {
    const target = { guide, section: section ?? null };
    if (showDialog) showDialog(target);
    else openHelpPage(target);
  };
  if (icon) {
    const label = typeof children === 'string' ? children : undefined;
    return (
      <button type="button" className="help-dot" aria-label={label} title={label} onClick={openGuide}>
        ?
      </button>
    );
  }
  return (
    <button type="button" className="link-button help-link" onClick={openGuide}>
      {children}
    </button>
  );
}
