import { openHelpPage } from '../ui';
import type { HelpTarget } from './types';

// Shows the Help page at a target (the frame first deals with a changed form).
export function openHelp(target: HelpTarget | null): void {
  openHelpPage(target);
}
