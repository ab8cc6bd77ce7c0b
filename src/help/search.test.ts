import { describe, expect, it } from 'vitest';
import { HELP_INDEX } from './guides';
import { findGuide, searchHelp } from './search';

describe('the guides', () => {
  it('are the 46 guides of the index in nine groups, each with a summary, a short version and sections', () => {
    expect(HELP_INDEX.map((group) => group.label)).toEqual([
      'Start here',
      'Sales',
      'Bills and vendors',
      'Banking',
      'Transactions',
      'Payroll',
      'Contacts',
      'Reports and inventory',
      'Company and security',
    ]);
    const guides = HELP_INDEX.flatMap((group) => group.guides);
    expect(guides.length).toBe(46);
    expect(new Set(guides.map((g) => g.id)).size).toBe(46);
    expect(guides[0].id).toBe('start-here');
    for (const guide of guides) {
      expect(guide.id, guide.id).toMatch(/^[a-z0-9-]+$/);
      expect(guide.summary.trim(), guide.id).not.toBe('');
      expect(guide.tldr.trim(), guide.id).not.toBe('');
      for (const section of guide.sections) expect(section.text.trim(), `${guide.id}#${section.id}`).not.toBe('');
      expect(new Set(guide.sections.map((s) => s.id)).size, guide.id).toBe(guide.sections.length);
    }
  });

  it('list the keyboard shortcuts from the shortcut table', () => {
    const creating = findGuide('keyboard-shortcuts')!.sections.find((s) => s.id === 'creating')!.text;
    expect(creating).toMatch(/^- \*\*(Ctrl\+|⌘)I\*\*: New invoice$/m);
    expect(creating).toMatch(/^- \*\*(Ctrl\+Shift\+|⌘⇧)B\*\*: Pay bills$/m);
  });
});

describe('searchHelp', () => {
  it('finds "closing date" in its own section title first', () => {
    expect(searchHelp('closing date')[0]).toEqual({
      guide: 'closing-the-books',
      guideTitle: 'Closing a month or a year',
      section: 'closing-date',
      sectionTitle: 'Setting the closing date',
    });
  });

  it('ranks section titles, then guide and section titles together, then text, each in index order', () => {
    const ids = searchHelp('bank rules').map((hit) => `${hit.guide}#${hit.section}`);
    // Neither section title of "Bank rules" holds both words, its guide title
    // does; other guides only mention them.
    expect(ids.slice(0, 2)).toEqual(['bank-rules#making', 'bank-rules#how-they-run']);
    expect(ids).toContain('reviewing-bank-lines#reviewing');
    expect(searchHelp('rule')[0]).toMatchObject({ guide: 'bank-rules', section: 'making' });
  });

  it('needs every word, in any order and case', () => {
    const both = searchHelp('DATE closing');
    expect(both.every((hit) => findGuide(hit.guide)!.sections.some((s) => s.id === hit.section))).toBe(true);
    expect(searchHelp('closing zebra')).toEqual([]);
  });

  it('answers nothing for a blank query', () => {
    expect(searchHelp('   ')).toEqual([]);
  });

  it('does not search the summary or the short version', () => {
    // Only the "Start here" summary says "small routines".
    expect(searchHelp('small routines')).toEqual([]);
  });
});
