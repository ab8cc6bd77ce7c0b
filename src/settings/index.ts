// Settings as the frame shows them.
export { SettingsPage, SETTINGS_SECTION_LIST } from './SettingsPage';
export { SettingsFormCard } from './SettingsFormCard';
export type { SettingsFormCardProps } from './SettingsFormCard';
export { readLogoImage } from './logoImage';
export type { SettingsPageProps } from './SettingsPage';
