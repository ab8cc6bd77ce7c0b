import { describe, expect, it } from 'vitest';
import { fakeBackEnd } from '../db/fakeBackEnd';
import { checkBankDetails, decryptFields, encryptSensitive, maskedValue } from './sensitive';

describe('bank details', () => {
  it.each([
    ['', '', null],
    ['021000021', '', 'Enter both the routing number and the account number, or neither.'],
    ['', '1234', 'Enter both the routing number and the account number, or neither.'],
    ['021000022', '1234', "That routing number isn't valid. It's the 9 digits at the bottom left of a check."],
    ['021000021', '123', 'A bank account number is 4 to 17 digits.'],
    ['021000021', '1234 5678', null],
  ])('%s / %s', (routing, account, message) => expect(checkBankDetails(routing, account)).toBe(message));

  it('masks what cannot be opened here', () => {
    expect([maskedValue('enc1:abcdef'), maskedValue('12345678'), maskedValue('12')]).toEqual(['••••', '••5678', '••••']);
  });
});

describe('protected values', () => {
  it("refuses rather than storing a value it can't protect", async () => {
    fakeBackEnd();
    await expect(encryptSensitive(['12-3456789', ''])).rejects.toThrow("This isn't available yet.");
  });

  it('calls nothing for empty values and keeps values it cannot open', async () => {
    const backEnd = fakeBackEnd();
    expect(await encryptSensitive(['', null])).toEqual(['', null]);
    expect(await decryptFields([{ tax_id: 'enc1:x', name: 'a' }], ['tax_id'])).toEqual([{ tax_id: 'enc1:x', name: 'a' }]);
    expect(backEnd.callsOf('secure_encrypt')).toHaveLength(0);
  });
});
