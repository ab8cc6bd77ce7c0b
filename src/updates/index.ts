// Updates of the program: the banner announcing an installed release, and
// the commands the settings page's update row uses.
export { UpdateBanner } from './UpdateBanner';
export { checkForUpdate, installedUpdate, restartForUpdate } from './commands';
export type { UpdateInfo } from './commands';
