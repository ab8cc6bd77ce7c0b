// Where browser mode's own file panels start: in the user's documents folder,
// with the whole path written out, as the desktop's panels start there. A bare
// name would otherwise be a file in whatever folder the program was started
// from, which the user never sees and the back end refuses for company files.

import { invoke } from './invoke';

// The window shell's number for the documents folder.
const DOCUMENT_FOLDER = 6;

// The suggested path made whole: an absolute one stays as it is; a bare name
// (or none) is put in the documents folder. Should the back end not name that
// folder, the suggestion stays as it was.
export async function pathInDocuments(suggested: string | undefined): Promise<string | undefined> {
  if (suggested?.startsWith('/')) return suggested;
  try {
    const folder = await invoke<string>('plugin:path|resolve_directory', { directory: DOCUMENT_FOLDER });
    return `${folder.replace(/\/+$/, '')}/${suggested ?? ''}`;
  } catch {
    return suggested;
  }
}
