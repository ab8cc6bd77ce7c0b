// The preferences every screen reads, worked out from the per-user settings
// file and the company's settings table.
import { readStoredTheme, asTheme, type Theme } from './theme';
import type { CompanySettings } from './companyData';

export interface Prefs {
  yourName: string;
  showAccountCodes: boolean;
  theme: Theme;
  reportBasis: 'accrual' | 'cash';
  // The settings were saved once (the report basis is stored): until then
  // they are the defaults, not yet confirmed.
  settingsConfirmed: boolean;
  ledgerView: boolean;
  fiscalStartMonth: number;
}

export interface YouSettings {
  name?: string;
  theme?: string;
  ledger_view?: boolean;
  show_account_codes?: boolean;
  [key: string]: unknown;
}

export function defaultPrefs(): Prefs {
  return {
    yourName: '',
    showAccountCodes: false,
    theme: readStoredTheme(),
    reportBasis: 'accrual',
    settingsConfirmed: false,
    ledgerView: false,
    fiscalStartMonth: 1,
  };
}

export function computePrefs(you: YouSettings, settings: CompanySettings): Prefs {
  const month = Number(settings.fiscal_year_start);
  return {
    yourName: typeof you.name === 'string' ? you.name : '',
    showAccountCodes:
      typeof you.show_account_codes === 'boolean' ? you.show_account_codes : settings.show_account_codes === '1',
    theme: asTheme(you.theme ?? settings.theme),
    reportBasis: settings.report_basis === 'cash' ? 'cash' : 'accrual',
    settingsConfirmed: settings.report_basis !== undefined,
    ledgerView: typeof you.ledger_view === 'boolean' ? you.ledger_view : settings.ledger_view === '1',
    fiscalStartMonth:
      settings.fiscal_year_start === undefined || !Number.isFinite(month) ? 1 : Math.min(12, Math.max(1, Math.trunc(month))),
  };
}

// The per-user part of a change, in the keys of the settings file; empty
// when the change touches only company settings.
export function youChanges(changes: Partial<Prefs>): Record<string, unknown> {
  const out: Record<string, unknown> = {};
  if (changes.yourName !== undefined) out.name = changes.yourName.trim();
  if (changes.showAccountCodes !== undefined) out.show_account_codes = changes.showAccountCodes;
  if (changes.theme !== undefined) out.theme = changes.theme;
  if (changes.ledgerView !== undefined) out.ledger_view = changes.ledgerView;
  return out;
}
