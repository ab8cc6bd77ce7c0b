// Home as the frame shows it.
export { HomePage } from './HomePage';
export type { HomePageProps } from './HomePage';
