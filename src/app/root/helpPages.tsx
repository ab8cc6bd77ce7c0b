// The Help page, at the guide the frame was last asked to show.
import { HelpPage } from '../../help';
import type { PageTable } from './pageTypes';

export const HELP_PAGES: PageTable = {
  help: ({ state }) => <HelpPage target={state.helpTarget} />,
};
