// The guides' small markup, read into blocks and runs of text.
//
//   paragraphs separated by blank lines      - bulleted lines     1. numbered lines
//   | table | rows | (a "|---|--:|" row under the header right-aligns a column)
//   > tip lines      ![caption](help-img:file.png)
//   **bold**   `code`   [link text](help:guide#section)
import type { HelpTarget } from './types';

export type Inline =
  | { kind: 'text'; text: string }
  | { kind: 'bold'; text: string }
  | { kind: 'code'; text: string }
  | { kind: 'link'; text: string; target: HelpTarget };

export type Block =
  | { kind: 'paragraph'; content: Inline[] }
  | { kind: 'tip'; content: Inline[] }
  | { kind: 'bullets'; items: Inline[][] }
  | { kind: 'numbers'; items: Inline[][] }
  | { kind: 'table'; header: Inline[][]; rows: Inline[][][]; numeric: boolean[] }
  | { kind: 'figure'; src: string; caption: string };

const HELP_LINK = /^help:([A-Za-z0-9_-]+)(?:#([A-Za-z0-9_-]+))?$/;

// "help:guide" or "help:guide#section"; anything else is not a link.
export function parseHelpLink(text: string): HelpTarget | null {
  const found = HELP_LINK.exec(text);
  return found ? { guide: found[1], section: found[2] ?? null } : null;
}

const BULLET = /^- /;
const NUMBERED = /^\d+\. /;
const FIGURE = /^!\[([^\]]*)\]\(help-img:([A-Za-z0-9._-]+)\)$/;
const SEPARATOR_CELL = /^:?-+:?$/;
// Bold, code and help links, whichever comes first.
const INLINE = /\*\*(.+?)\*\*|`([^`]+)`|\[([^\]]+)\]\(([^)\s]+)\)/g;

export function parseInline(text: string): Inline[] {
  const runs: Inline[] = [];
  let plain = '';
  let at = 0;
  const flush = () => {
    if (plain !== '') runs.push({ kind: 'text', text: plain });
    plain = '';
  };
  for (const found of text.matchAll(INLINE)) {
    plain += text.slice(at, found.index);
    at = found.index + found[0].length;
    if (found[1] !== undefined) {
      flush();
      runs.push({ kind: 'bold', text: found[1] });
    } else if (found[2] !== undefined) {
      flush();
      runs.push({ kind: 'code', text: found[2] });
    } else {
      const target = parseHelpLink(found[4]);
      if (!target) {
        // Not a help address: the brackets stay as written.
        plain += found[0];
        continue;
      }
      flush();
      runs.push({ kind: 'link', text: found[3], target });
    }
  }
  plain += text.slice(at);
  flush();
  return runs;
}

function tableCells(line: string): string[] {
  return line
    .replace(/^\|/, '')
    .replace(/\|$/, '')
    .split('|')
    .map((cell) => cell.trim());
}

function readTable(lines: string[]): Block {
  const [headerLine, ...rest] = lines;
  const header = tableCells(headerLine);
  let numeric = header.map(() => false);
  let rowLines = rest;
  const second = rest[0] === undefined ? null : tableCells(rest[0]);
  if (second && second.every((cell) => SEPARATOR_CELL.test(cell))) {
    numeric = header.map((_, index) => (second[index] ?? '').endsWith(':'));
    rowLines = rest.slice(1);
  }
  return {
    kind: 'table',
    header: header.map(parseInline),
    rows: rowLines.map((line) => tableCells(line).map(parseInline)),
    numeric,
  };
}

function readBlock(lines: string[]): Block {
  const all = (test: RegExp | ((line: string) => boolean)) =>
    lines.every((line) => (typeof test === 'function' ? test(line) : test.test(line)));
  if (all(BULLET)) return { kind: 'bullets', items: lines.map((line) => parseInline(line.replace(BULLET, ''))) };
  if (all(NUMBERED)) return { kind: 'numbers', items: lines.map((line) => parseInline(line.replace(NUMBERED, ''))) };
  if (all((line) => line.startsWith('|'))) return readTable(lines);
  const figure = lines.length === 1 ? FIGURE.exec(lines[0]) : null;
  if (figure) return { kind: 'figure', src: `/help/${figure[2]}`, caption: figure[1] };
  if (all((line) => line.startsWith('>'))) {
    return { kind: 'tip', content: parseInline(lines.map((line) => line.replace(/^> ?/, '')).join(' ')) };
  }
  return { kind: 'paragraph', content: parseInline(lines.join(' ')) };
}

export function parseMarkup(text: string): Block[] {
  const trimmed = text.trim();
  if (trimmed === '') return [];
  return trimmed.split(/\r?\n\s*\r?\n/).map((block) => readBlock(block.split(/\r?\n/).map((line) => line.trim())));
}

const SEPARATOR_ROW = /^\s*\|?(?:\s*:?-+:?\s*\|)+\s*:?-*:?\s*$/;

// The words a reader sees, lower-cased, for the help search.
export function helpSearchText(markup: string): string {
  return markup
    .replace(/!\[([^\]]*)\]\(help-img:[^)]*\)/g, '$1')
    .replace(/\[([^\]]*)\]\(help:[^)]*\)/g, '$1')
    .split('\n')
    .filter((line) => !SEPARATOR_ROW.test(line))
    .join('\n')
    .replace(/\|/g, ' ')
    .replace(/[*`>]/g, '')
    .replace(/^[ \t]*(?:- |\d+\. )/gm, '')
    .toLowerCase();
}
