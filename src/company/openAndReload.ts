// Opening a company from a banner or a file handed over by the system: the
// unsaved-changes question first, then the open, then a fresh page. These
// places have no notice area of their own, so a failure is an alert.
import { openCompanyFile, reloadPage } from '../companyData';
import { errorText } from '../shell';
import { guardNavigation } from '../ui';

export function openAndReload(path: string, force = false): void {
  guardNavigation(() => {
    openCompanyFile(path, force).then(reloadPage, (e: unknown) => window.alert(errorText(e)));
  });
}
