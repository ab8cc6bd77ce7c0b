// Every way into the guides must land on a guide and section that exist:
// the links inside the guides, the help buttons of every screen and the
// guides each page's "Need help?" opens.
import { readdirSync, readFileSync, statSync } from 'node:fs';
import { join, relative } from 'node:path';
import { describe, expect, it } from 'vitest';
import { PAGE_IDS } from '../app/root/pages';
import { HELP_INDEX } from './guides';
import { FORM_HELP, PAGE_HELP, SETTINGS_HELP } from './pageHelp';
import type { HelpTarget } from './types';

const guides = HELP_INDEX.flatMap((group) => group.guides);

function missing(target: HelpTarget): string | null {
  const guide = guides.find((g) => g.id === target.guide);
  if (!guide) return `no guide "${target.guide}"`;
  if (target.section && !guide.sections.some((s) => s.id === target.section)) return `no section "${target.section}" in "${target.guide}"`;
  return null;
}

const problems = (targets: [where: string, target: HelpTarget][]) =>
  targets.flatMap(([where, target]) => {
    const problem = missing(target);
    return problem ? [`${where}: ${problem}`] : [];
  });

const srcFolder = join(__dirname, '..');

function sourceFiles(folder: string): string[] {
  return readdirSync(folder).flatMap((name) => {
    const path = join(folder, name);
    if (statSync(path).isDirectory()) return sourceFiles(path);
    return /\.tsx?$/.test(name) && !/\.test\.tsx?$/.test(name) ? [path] : [];
  });
}

// `<HelpDot guide="…" section="…">` and help targets written as object
// literals ({ guide: '…', section: '…' }) handed to the help event or page.
function targetsInSource(): [string, HelpTarget][] {
  const found: [string, HelpTarget][] = [];
  for (const file of sourceFiles(srcFolder)) {
    if (file.includes(`${join('src', 'help')}`)) continue;
    const text = readFileSync(file, 'utf8');
    const where = relative(srcFolder, file);
    for (const dot of text.matchAll(/<HelpDot\b([^>]*)>/g)) {
      // A button whose target is computed (guide={item.help.guide}) is checked
      // where that target is written, as an object literal below.
      if (/\bguide=\{/.test(dot[1])) continue;
      const guide = /\bguide="([^"]*)"/.exec(dot[1]);
      const section = /\bsection="([^"]*)"/.exec(dot[1]);
      if (guide) found.push([where, { guide: guide[1], section: section?.[1] ?? null }]);
      else found.push([where, { guide: `(not a plain text) ${dot[1].trim()}` }]);
    }
    for (const literal of text.matchAll(/\{\s*guide:\s*'([^']*)'(?:\s*,\s*section:\s*'([^']*)')?\s*\}/g)) {
      found.push([where, { guide: literal[1], section: literal[2] ?? null }]);
    }
  }
  return found;
}

describe('help links', () => {
  it('inside the guides name a guide and section that exist', () => {
    const links: [string, HelpTarget][] = [];
    for (const guide of guides) {
      for (const [where, text] of [[`${guide.id} (in short)`, guide.tldr], ...guide.sections.map((s) => [`${guide.id}#${s.id}`, s.text])]) {
        for (const link of text.matchAll(/\]\(help:([^)#]*)(?:#([^)]*))?\)/g)) links.push([where, { guide: link[1], section: link[2] ?? null }]);
      }
    }
    expect(links.length).toBeGreaterThan(50);
    expect(problems(links)).toEqual([]);
  });

  it('of every help button on the screens name a guide and section that exist', () => {
    const targets = targetsInSource();
    expect(targets.length).toBeGreaterThan(25);
    expect(problems(targets)).toEqual([]);
  });

  it('of "Need help?" name a guide and section that exist, for pages that exist', () => {
    const targets: [string, HelpTarget][] = [
      ...Object.entries(PAGE_HELP).map(([page, target]): [string, HelpTarget] => [`page ${page}`, target]),
      ...Object.entries(FORM_HELP).map(([kind, target]): [string, HelpTarget] => [`form ${kind}`, target]),
      ...Object.entries(SETTINGS_HELP).map(([section, target]): [string, HelpTarget] => [`settings ${section}`, target]),
    ];
    expect(problems(targets)).toEqual([]);
    const pages: readonly string[] = PAGE_IDS;
    expect(Object.keys(PAGE_HELP).filter((page) => !pages.includes(page))).toEqual([]);
  });
});
