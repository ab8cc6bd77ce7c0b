// The open company's reference on the account server: the setting
// "company_ref", else the reference automatic sales tax made, else a new one;
// whatever is answered is kept as "company_ref" from then on.
import { loadSettings, saveSetting } from '../companyData';

export async function companyRef(): Promise<string> {
  const settings = await loadSettings();
  if (settings.company_ref) return settings.company_ref;
  const ref = settings.auto_tax_company_ref || crypto.randomUUID();
  try {
    await saveSetting('company_ref', ref);
  } catch {
    // Unsaved (read-only books): the same reference is worked out next time.
  }
  return ref;
}
