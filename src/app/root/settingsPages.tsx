// Settings, with its sections.
import { SettingsPage } from '../../settings';
import type { PageTable } from './pageTypes';

export const SETTINGS_PAGES: PageTable = {
  settings: ({ state, frame }) => (
    <SettingsPage
      section={state.settingsSection}
      onSection={(section) => frame.update((s) => ({ ...s, settingsSection: section }))}
      onOpenTransaction={frame.openTransaction}
      onOpenCompanyFile={() => frame.navigateTo('company-file')}
      onOpenMoveIn={() => frame.navigateTo('move-in')}
    />
  ),
};
