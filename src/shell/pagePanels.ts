// Browser mode's stand-in for the back end's own file panels. A command that
// needs the user to choose a file (an export's target, a statement to read)
// sends the event "panel-request"; the page shows its path dialog and posts
// the answer back with the request's one-time id. The desktop shows native
// panels and never sends this event.

import { filterHint } from './dialogs';
import { listen } from './events';
import { bridgeHeaders } from './invoke';
import { shellMode } from './mode';
import { askForPath } from './pathDialog';
import { pathInDocuments } from './startFolder';

export interface PanelRequest {
  id: string;
  kind: 'save' | 'open';
  fileName: string | null;
  filterName: string | null;
  extensions: string[];
  multiple: boolean;
}

export const PANEL_ANSWER_PATH = '/ipc/panel-answer';

let answering = false;

// Starts answering panel requests (browser mode only, once per page).
export function answerPanelRequests(): void {
  if (answering || shellMode() === 'desktop') return;
  answering = true;
  void listen<PanelRequest>('panel-request', (request) => void showPanel(request));
}

// Shows the dialog for one request and posts what the user chose: a list of
// one path, or null when they cancelled.
export async function showPanel(request: PanelRequest): Promise<void> {
  const path = await askForPath({
    title: request.kind === 'save' ? 'Save' : 'Open',
    defaultPath: await pathInDocuments(request.fileName ?? undefined),
    hint: request.extensions.length
      ? filterHint([{ name: request.filterName ?? 'Files', extensions: request.extensions }])
      : undefined,
  });
  await postAnswer(request.id, path === null ? null : [path]);
}

async function postAnswer(id: string, paths: string[] | null): Promise<void> {
  try {
    const response = await fetch(PANEL_ANSWER_PATH, {
      method: 'POST',
      headers: bridgeHeaders({ 'Content-Type': 'application/json' }),
      body: JSON.stringify({ id, paths }),
    });
    // Refused when the panel was answered elsewhere or timed out: the
    // command has already ended, so there is nothing left to tell.
    if (!response.ok) console.warn(`The file panel's answer was refused with status ${response.status}.`);
  } catch (e) {
    console.warn("The file panel's answer didn't reach the back end:", e);
  }
}
