// Sharing a company with other computers and people: the company-file
// page's card, the dialogs that share, open and join, the indicator beside
// the company name, the frame's sync banners and the People section.
export { OtherComputersPanel, OtherComputersPanel as SharingPanel } from './OtherComputersPanel';
export type { OtherComputersPanelProps, OtherComputersPanelProps as SharingPanelProps } from './OtherComputersPanel';
export { ShareDialog } from './ShareDialog';
export { OpenSharedDialog } from './OpenSharedDialog';
export { SyncIndicator } from './SyncIndicator';
export { ViewOnlyBanner, StaleSyncBanner, UnsavedChangesBanner } from './banners';
export { UnsavedChangesDialog } from './UnsavedChangesDialog';
export { PeopleSection } from './PeopleSection';
export { syncStatusText } from './statusText';
export { sharedCompanies, syncNow, syncStatus } from './commands';
export type { SharedCompany } from './commands';
export { canCloseBooks, isManager, mayChangeProtected, mayClosePeriods, roleLabel, ROLE_CHOICES } from './roles';
export { sharingDialogs } from './sharingDialogs';
export type { SharingDialogs } from './sharingDialogs';
export { usePeopleWaitingForAccess } from './waitingForAccess';
export { listSyncAdjustments, dismissSyncAdjustment, listUndoneChanges, dismissUndoneChange } from './syncNotes';
