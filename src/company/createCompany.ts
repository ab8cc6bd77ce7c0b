// Making a new company file: where it goes is asked first; cancelling the
// panel changes nothing. A new company is opened at once, so the page reloads.
import { reloadPage } from '../companyData';
import type { CompanyInfo } from '../db';
import { saveDialog } from '../shell';
import { newCompanyFile, renameRecentCompany } from './commands';
import { COMPANY_FILE_FILTERS, NEW_COMPANY_TITLE } from './fileNames';

// Asks where to put the file and makes it; the new company is then the open
// one. Null when the user cancelled the panel.
export async function makeCompanyFile(name: string): Promise<CompanyInfo | null> {
  const path = await saveDialog({ title: NEW_COMPANY_TITLE, defaultPath: `${name}.wendrosil`, filters: COMPANY_FILE_FILTERS });
  if (!path) return null;
  const made = await newCompanyFile(path, name);
  // The open company is still held under the name its new file was opened
  // with ("My Company"); the chosen name goes to it and to the recent list, so
  // that every screen shows the name the company row now has. The held name
  // changes even when the list can't be written, and the company exists by
  // now: that failure must not read as a failure to make it.
  await renameRecentCompany(name).catch(() => null);
  return { ...made, name };
}

export async function createCompanyFile(name: string): Promise<boolean> {
  if (!(await makeCompanyFile(name))) return false;
  reloadPage();
  return true;
}
