// The open and save panels for the user's own files (company files,
// backups). In desktop mode the window shows its native panels; in browser
// mode there are none, and the page asks for the path itself, starting from
// the documents folder as the native panels do.

import { invoke } from './invoke';
import { shellMode } from './mode';
import { askForPath } from './pathDialog';
import { pathInDocuments } from './startFolder';

export interface DialogFilter {
  name: string;
  extensions: string[];
}

export interface DialogOptions {
  title?: string;
  defaultPath?: string;
  filters?: DialogFilter[];
  multiple?: boolean;
  directory?: boolean;
}

// A chosen path, a list of paths (when several may be chosen), or null when
// the user cancelled.
export type OpenAnswer = string | string[] | null;

export async function openDialog(options: DialogOptions = {}): Promise<OpenAnswer> {
  if (shellMode() === 'desktop') return invoke<OpenAnswer>('plugin:dialog|open', { options });
  const path = await askForPath({
    title: options.title ?? (options.directory ? 'Choose a folder' : 'Open'),
    defaultPath: await pathInDocuments(options.defaultPath),
    hint: filterHint(options.filters),
  });
  if (path === null) return null;
  return options.multiple ? [path] : path;
}

export async function saveDialog(options: DialogOptions = {}): Promise<string | null> {
  if (shellMode() === 'desktop') return invoke<string | null>('plugin:dialog|save', { options });
  return askForPath({
    title: options.title ?? 'Save',
    defaultPath: await pathInDocuments(options.defaultPath),
    hint: filterHint(options.filters),
  });
}

// "Wendrosil company (.wendrosil)"; several filters are joined with "; ".
export function filterHint(filters: DialogFilter[] | undefined): string | undefined {
  if (!filters || filters.length === 0) return undefined;
  return filters
    .map((filter) => `${filter.name} (${filter.extensions.map((ext) => `.${ext}`).join(', ')})`)
    .join('; ');
}
