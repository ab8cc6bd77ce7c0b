// Settings as the frame shows them.
export { SettingsPage, SETTINGS_SECTION_LIST } from './SettingsPage';
export type { SettingsPageProps } from './SettingsPage';
