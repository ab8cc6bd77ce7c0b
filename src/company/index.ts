// The company file screens: the page, its dialogs, the top bar's switcher,
// the welcome dialog's company step and what every page carries.
export { CompanyFilePage } from './CompanyFilePage';
export { NewCompanyDialog } from './NewCompanyDialog';
export { BackupDialog } from './BackupDialog';
export { CompanySwitcher } from './CompanySwitcher';
export { NewCompanyStep } from './NewCompanyStep';
export { OpenedFileHandler } from './OpenedFileHandler';
export { BackupViewBanner } from './BackupViewBanner';
export { InUseBanner } from './InUseBanner';
export * from './fileNames';
