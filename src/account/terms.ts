// The terms the user agrees to, where they are published, and the record of
// the last agreement on this computer.
import { readStored, writeStored } from '../companyData';
import { getVersion } from '../shell';
import { serverRequest, type AccountUser } from './commands';

export const TERMS_VERSION = '2026-12-08';
export const TERMS_STORAGE_KEY = 'wendrosil.termsAccepted';

const MAKER_SITE = 'https://wendrosil.com';
export const TERMS_URL = `${MAKER_SITE}/terms`;
export const PRIVACY_URL = `${MAKER_SITE}/privacy`;

export interface TermsAcceptance {
  version: string;
  at: string;
}

// Kept with the other values of this computer. A storage failure only means
// the question may be asked again later, so it is not reported.
export function recordTermsAccepted(version: string = TERMS_VERSION): void {
  const record: TermsAcceptance = { version, at: new Date().toISOString() };
  writeStored(TERMS_STORAGE_KEY, JSON.stringify(record));
}

// The version last agreed to on this computer, or null when none is known.
export function acceptedTermsVersion(): string | null {
  try {
    const record = JSON.parse(readStored(TERMS_STORAGE_KEY) ?? 'null') as Partial<TermsAcceptance> | null;
    return typeof record?.version === 'string' ? record.version : null;
  } catch {
    return null;
  }
}

export type TermsHow = 'earlier-in-app' | 'updated-terms';

// Records on the server that the signed-in user agreed to `version`, then
// on this computer; answers the user as the server now has it.
export async function acceptTerms(version: string, how: TermsHow): Promise<AccountUser> {
  const appVersion = await getVersion().catch(() => null);
  const answer = await serverRequest<{ user: AccountUser }>('POST', '/api/terms/accept', {
    terms_version: version,
    how,
    app_version: appVersion,
  });
  recordTermsAccepted(version);
  return answer.user;
}
