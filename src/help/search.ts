// Finding guides by id and sections by the words in them.
import { HELP_INDEX } from './guides';
import { helpSearchText } from './markup';
import type { HelpGuide, HelpHit } from './types';

export const ALL_GUIDES: readonly HelpGuide[] = HELP_INDEX.flatMap((group) => group.guides);

// The guide shown when none (or an unknown one) is asked for.
export const DEFAULT_GUIDE: HelpGuide = ALL_GUIDES[0];

const BY_ID = new Map(ALL_GUIDES.map((guide) => [guide.id, guide]));

export function findGuide(id: string): HelpGuide | null {
  return BY_ID.get(id) ?? null;
}

interface Haystack {
  guide: HelpGuide;
  sectionIndex: number;
  guideTitle: string;
  sectionTitle: string;
  text: string;
}

// Read once, on the first search: plain text of every section.
let haystacks: Haystack[] | null = null;

function allHaystacks(): Haystack[] {
  haystacks ??= ALL_GUIDES.flatMap((guide) =>
    guide.sections.map((section, sectionIndex) => {
      const guideTitle = guide.title.toLowerCase();
      const sectionTitle = section.title.toLowerCase();
      return { guide, sectionIndex, guideTitle, sectionTitle, text: `${guideTitle} ${sectionTitle} ${helpSearchText(section.text)}` };
    }),
  );
  return haystacks;
}

// Sections holding every word of the query. Those whose own title holds
// every word come first, then those whose guide and section titles do,
// then the rest, each in the order of the index.
export function searchHelp(query: string): HelpHit[] {
  const terms = query.trim().toLowerCase().split(/\s+/).filter((term) => term !== '');
  if (terms.length === 0) return [];
  const ranked: { hit: HelpHit; rank: number; order: number }[] = [];
  allHaystacks().forEach((haystack, order) => {
    if (!terms.every((term) => haystack.text.includes(term))) return;
    const titles = `${haystack.guideTitle} ${haystack.sectionTitle}`;
    const rank = terms.every((term) => haystack.sectionTitle.includes(term)) ? 0 : terms.every((term) => titles.includes(term)) ? 1 : 2;
    const section = haystack.guide.sections[haystack.sectionIndex];
    ranked.push({
      hit: { guide: haystack.guide.id, guideTitle: haystack.guide.title, section: section.id, sectionTitle: section.title },
      rank,
      order,
    });
  });
  return ranked.sort((a, b) => a.rank - b.rank || a.order - b.order).map((entry) => entry.hit);
}
