// The frame's line icons, drawn on a 20 px grid in the text colour.
import type { IconName } from './navSections';

const PATHS: Record<IconName, string> = {
  home: 'M3 9.5 10 3.5l7 6M5 8.2V16.5h4v-4.5h2v4.5h4V8.2',
  books: 'M4 3.5h9.5a2 2 0 0 1 2 2v11H6a2 2 0 0 1-2-2zM4 14.5a2 2 0 0 1 2-2h9.5M7.5 7h5',
  sales: 'M3.5 16.5h13M5.5 13.5v-4M9 13.5V6.5M12.5 13.5V9M16 13.5V4.5',
  purchases: 'M3 4h2l1.8 8.5h8.4L17 6.5H6.2M8 16.2a.8.8 0 1 0 0-.01M14 16.2a.8.8 0 1 0 0-.01',
  inventory: 'M3.5 6.5 10 3l6.5 3.5v7L10 17l-6.5-3.5zM3.5 6.5 10 10l6.5-3.5M10 10v7',
  payroll: 'M7 8.5a3 3 0 1 0 6 0a3 3 0 1 0-6 0M4 17c.8-3 3.2-4.5 6-4.5s5.2 1.5 6 4.5',
  reports: 'M5 3.5h7l3 3v10H5zM12 3.5v3h3M7.5 10h5M7.5 13h5',
  shortcuts: 'M6 3.5h8v13l-4-3-4 3z',
  help: 'M10 17a7 7 0 1 0 0-14a7 7 0 1 0 0 14M8 8a2 2 0 1 1 2.8 1.8c-.6.3-.8.7-.8 1.4M10 13.6v.2',
};

export function Icon({ name }: { name: IconName }) {
  return (
    <svg className="icon" viewBox="0 0 20 20" width="18" height="18" aria-hidden="true">
      <path d={PATHS[name]} fill="none" stroke="currentColor" strokeWidth="1.5" strokeLinecap="round" strokeLinejoin="round" />
    </svg>
  );
}

export function WordMark() {
  return (
    <span className="word-mark">
      <svg viewBox="0 0 24 24" width="22" height="22" aria-hidden="true">
        <rect x="1.5" y="1.5" width="21" height="21" rx="6" fill="var(--accent)" />
        <path d="M6 8l2.5 8 3.5-6 3.5 6L18 8" fill="none" stroke="var(--accent-text)" strokeWidth="2" strokeLinecap="round" strokeLinejoin="round" />
      </svg>
      <span className="word-mark-text">Wendrosil</span>
    </span>
  );
}
