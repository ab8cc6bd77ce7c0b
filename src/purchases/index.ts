// Purchases as the other areas use them.
export { RecentList, RECENT_COLUMNS } from './RecentList';
export type { RecentListProps } from './RecentList';
