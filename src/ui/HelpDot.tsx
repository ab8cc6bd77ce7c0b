import type { ReactNode } from 'react';

export interface HelpDotProps {
  guide: string;
  section?: string;
  // The link's text; with `icon`, the small button's label and title.
  children?: ReactNode;
  icon?: boolean;
}

// Opens a help guide at a section. The frame listens for the window event
// "wendrosil:help" and shows the guide.
export function HelpDot({ guide, section, children = 'How this works', icon = false }: HelpDotProps) {
  const openGuide = () => {
    window.dispatchEvent(new CustomEvent('wendrosil:help', { detail: { guide, section: section ?? null } }));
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
