// A guide's "In short" and its sections, as the Help page and the help
// dialog show them, and the scrolling that brings a section to the top.
import { useLayoutEffect, type RefObject } from 'react';
import { HelpText } from './HelpText';
import type { HelpGuide, HelpTarget } from './types';

export function GuideSections({ guide, onLink }: { guide: HelpGuide; onLink: (target: HelpTarget) => void }) {
  return (
    <>
      <section className="help-tldr" aria-label="In short">
        <h3>In short</h3>
        <HelpText text={guide.tldr} onLink={onLink} />
      </section>
      {guide.sections.map((section) => (
        <section key={section.id} className="help-section" aria-labelledby={`help-${guide.id}-${section.id}`}>
          <h3 id={`help-${guide.id}-${section.id}`} data-help-section={section.id}>
            {section.title}
          </h3>
          <HelpText text={section.text} onLink={onLink} />
        </section>
      ))}
      {/* Room below a section near the end, so its heading can still reach the top. */}
      <div className="help-scroll-room" aria-hidden="true" />
    </>
  );
}

// Puts the section's heading at the top of the scrolling area, adding just
// enough room below the guide when the rest of it is shorter than the area;
// with no section (or one the guide doesn't have), the guide's top.
export function scrollToSection(area: HTMLElement, section: string | null | undefined): void {
  const room = area.querySelector<HTMLElement>('.help-scroll-room');
  if (room) room.style.height = '0px';
  const heading = section ? [...area.querySelectorAll<HTMLElement>('[data-help-section]')].find((h) => h.dataset.helpSection === section) : null;
  if (!heading) {
    area.scrollTop = 0;
    return;
  }
  const top = heading.getBoundingClientRect().top - area.getBoundingClientRect().top + area.scrollTop;
  const short = area.clientHeight - (area.scrollHeight - top);
  if (room && short > 0) room.style.height = `${Math.ceil(short)}px`;
  area.scrollTop = top;
}

// Scrolls the area each time a target is shown (`shown` counts the shows).
export function useScrollToSection(area: RefObject<HTMLElement | null>, target: HelpTarget | null, shown: number): void {
  const guide = target?.guide;
  const section = target?.section ?? null;
  useLayoutEffect(() => {
    if (area.current && guide !== undefined) scrollToSection(area.current, section);
  }, [area, guide, section, shown]);
}
