// "Check my books": the Settings card and the banner on every page.
export { BooksCheckCard } from './BooksCheckCard';
export { BooksCheckBanner } from './BooksCheckBanner';
export type { BooksCheckBannerProps } from './BooksCheckBanner';
