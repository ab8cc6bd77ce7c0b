// Home, the first page of every start: kept in a chunk of its own, which
// the registry starts loading as soon as the script runs.
import { HomePage } from '../../home';
import type { PageTable } from './pageTypes';

export const HOME_PAGES: PageTable = {
  home: ({ frame }) => <HomePage onOpenTransaction={frame.openTransaction} onOpenRecurring={() => frame.navigateTo('recurring')} />,
};
