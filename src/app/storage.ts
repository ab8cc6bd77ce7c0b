import { readStored, removeStored, STORAGE_KEYS, writeStored } from '../companyData';

export { readStored, removeStored, STORAGE_KEYS, writeStored };

export function isWithoutAccount(): boolean {
  return readStored(STORAGE_KEYS.withoutAccount) === '1';
}

export function setWithoutAccount(on: boolean): void {
  if (on) writeStored(STORAGE_KEYS.withoutAccount, '1');
  else removeStored(STORAGE_KEYS.withoutAccount);
}
