// What the shell does once as the page starts.

import { startShell as takeBridgeToken } from './mode';
import { answerPanelRequests } from './pagePanels';

export function startShell(): void {
  // The token leaves the address bar before anything renders.
  takeBridgeToken();
  answerPanelRequests();
}
