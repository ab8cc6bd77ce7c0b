// The built-in guides' data: each guide is a few sections of help markup.
export type { HelpTarget } from '../ui';

export interface HelpSection {
  id: string;
  title: string;
  // Help markup (see markup.ts).
  text: string;
}

export interface HelpGuide {
  // Letters, digits and hyphens: help links name it.
  id: string;
  title: string;
  // One sentence under the title.
  summary: string;
  // Markup shown as "In short".
  tldr: string;
  sections: HelpSection[];
}

export interface HelpGroup {
  label: string;
  guides: HelpGuide[];
}

// One hit of the help search.
export interface HelpHit {
  guide: string;
  guideTitle: string;
  section: string;
  sectionTitle: string;
}
