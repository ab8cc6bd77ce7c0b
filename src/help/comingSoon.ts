// Paid add-ons on the way, and the user's interest in them, kept by the
// account server so we can tell them when one is ready.
import { serverRequest } from '../account';
import { readStored, writeStored } from '../companyData';

export type ComingSoonFeature = 'bill_pay' | 'payroll';

export interface ComingSoonEntry {
  id: ComingSoonFeature;
  name: string;
  title: string;
  description: string;
}

export const COMING_SOON: readonly ComingSoonEntry[] = [
  {
    id: 'bill_pay',
    name: 'Bill pay',
    title: 'Bill pay is coming to Wendrosil',
    description: 'Pay your bills straight from Wendrosil, by bank transfer or a mailed check, and have each payment recorded for you.',
  },
  {
    id: 'payroll',
    name: 'Payroll',
    title: 'Payroll is coming to Wendrosil',
    description: 'Wendrosil will work out every paycheck and its taxes, pay your employees, and file and pay your payroll taxes for you.',
  },
];

export const comingSoonEntry = (feature: ComingSoonFeature): ComingSoonEntry => COMING_SOON.find((entry) => entry.id === feature)!;

const hiddenKey = (feature: ComingSoonFeature) => `wendrosil.comingSoon.hidden.${feature}`;

// A banner hidden on this computer stays hidden here; other computers still show it.
export const isComingSoonHidden = (feature: ComingSoonFeature) => readStored(hiddenKey(feature)) === '1';
export const hideComingSoon = (feature: ComingSoonFeature) => writeStored(hiddenKey(feature), '1');

export async function interestedFeatures(): Promise<string[]> {
  const answer = await serverRequest<{ features?: unknown }>('GET', '/api/interest');
  return Array.isArray(answer?.features) ? answer.features.filter((f): f is string => typeof f === 'string') : [];
}

export async function registerInterest(feature: ComingSoonFeature): Promise<void> {
  await serverRequest('POST', '/api/interest', { feature });
}

export async function withdrawInterest(feature: ComingSoonFeature): Promise<void> {
  await serverRequest('DELETE', `/api/interest/${feature}`);
}
