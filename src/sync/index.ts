// Sharing a company with other computers: the company-file page's card and
// the indicator beside the company name.
export { SharingPanel } from './SharingPanel';
export type { SharingPanelProps } from './SharingPanel';
export { SyncIndicator } from './SyncIndicator';
export { syncStatusText } from './statusText';
export { syncNow } from './commands';
export { canCloseBooks } from './roles';
export { sharingDialogs } from './sharingDialogs';
export type { SharingDialogs } from './sharingDialogs';
