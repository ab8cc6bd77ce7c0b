// Making a new company file: where it goes is asked first; cancelling the
// panel changes nothing. A new company is opened at once, so the page reloads.
import { reloadPage } from '../app/gates/openCompany';
import { saveDialog } from '../shell';
import { newCompanyFile } from './commands';
import { COMPANY_FILE_FILTERS, NEW_COMPANY_TITLE } from './fileNames';

export async function createCompanyFile(name: string): Promise<boolean> {
  const path = await saveDialog({ title: NEW_COMPANY_TITLE, defaultPath: `${name}.wendrosil`, filters: COMPANY_FILE_FILTERS });
  if (!path) return false;
  await newCompanyFile(path, name);
  reloadPage();
  return true;
}
