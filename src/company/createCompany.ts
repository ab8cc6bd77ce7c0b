// Making a new company file: where it goes is asked first; cancelling the
// panel changes nothing. A new company is opened at once, so the page reloads.
import { reloadPage } from '../companyData';
import type { CompanyInfo } from '../db';
import { saveDialog } from '../shell';
import { newCompanyFile } from './commands';
import { COMPANY_FILE_FILTERS, NEW_COMPANY_TITLE } from './fileNames';

// Asks where to put the file and makes it; the new company is then the open
// one. Null when the user cancelled the panel.
export async function makeCompanyFile(name: string): Promise<CompanyInfo | null> {
  const path = await saveDialog({ title: NEW_COMPANY_TITLE, defaultPath: `${name}.wendrosil`, filters: COMPANY_FILE_FILTERS });
  if (!path) return null;
  return newCompanyFile(path, name);
}

export async function createCompanyFile(name: string): Promise<boolean> {
  if (!(await makeCompanyFile(name))) return false;
  reloadPage();
  return true;
}
