// Home as the frame shows it, and what the moving-in wizard reads of its
// set-up checklist.
export { HomePage } from './HomePage';
export type { HomePageProps } from './HomePage';
export type { HomeDrill } from './FigureCards';
export { setupProgress } from './setup';
export type { SetupProgress, SetupTarget } from './setup';
