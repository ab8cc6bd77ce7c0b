// Settings as the frame shows them.
export { SettingsPage, SETTINGS_SECTION_LIST, SETTINGS_SECTION_LIST as SETTINGS_SECTIONS } from './SettingsPage';
export { SettingsFormCard } from './SettingsFormCard';
export type { SettingsFormCardProps } from './SettingsFormCard';
export { readLogoImage } from './logoImage';
export type { SettingsPageProps } from './SettingsPage';
