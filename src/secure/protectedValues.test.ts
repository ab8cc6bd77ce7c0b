import { afterEach, describe, expect, it } from 'vitest';
import { fakeBackEnd } from '../testing/fakeBackEnd';
import { decryptFields, encryptSensitive, setProtectPrompt } from './protectedValues';
import { bankAccountProblem, isValidAccountNumber, isValidRoutingNumber, maskedNumber } from './sensitiveInputs';

afterEach(() => setProtectPrompt(null));

const PROTECT = '[protect] SSNs, tax IDs and bank account numbers are saved only encrypted. Protect this company file first (Settings → Books → Protection).';

describe('encryptSensitive', () => {
  it('asks nothing when every value is empty', async () => {
    const back = fakeBackEnd();
    await expect(encryptSensitive([null, ''])).resolves.toEqual([null, '']);
    expect(back.calls).toEqual([]);
  });

  it('answers what the back end sealed', async () => {
    fakeBackEnd({ secure_encrypt: ({ values }) => (values as string[]).map((v) => (v ? `enc1:x:${v.slice(-4)}` : v)) });
    await expect(encryptSensitive(['123-45-6789', null])).resolves.toEqual(['enc1:x:6789', null]);
  });

  it('offers protection on a "[protect] " refusal and tries once more when it was switched on', async () => {
    let protectedNow = false;
    const back = fakeBackEnd({
      secure_encrypt: ({ values }) => {
        if (!protectedNow) throw PROTECT;
        return (values as string[]).map(() => 'enc1:x:');
      },
    });
    setProtectPrompt(async () => {
      protectedNow = true;
      return true;
    });
    await expect(encryptSensitive(['1234'])).resolves.toEqual(['enc1:x:']);
    expect(back.callsOf('secure_encrypt')).toHaveLength(2);
  });

  it('fails with the text after the prefix when protection is declined or nobody may offer it, and passes the locked text on unchanged', async () => {
    const back = fakeBackEnd({ secure_encrypt: () => { throw PROTECT; } });
    await expect(encryptSensitive(['1234'])).rejects.toBe(PROTECT.slice(10));
    setProtectPrompt(async () => false);
    await expect(encryptSensitive(['1234'])).rejects.toBe(PROTECT.slice(10));
    expect(back.callsOf('secure_encrypt')).toHaveLength(2);
    fakeBackEnd({ secure_encrypt: () => { throw 'Sensitive information is locked on this Mac. Unlock it first (the banner at the top).'; } });
    await expect(encryptSensitive(['1234'])).rejects.toBe('Sensitive information is locked on this Mac. Unlock it first (the banner at the top).');
  });
});

describe('decryptFields', () => {
  const rows = [
    { id: 1, ssn: 'enc1:a:1111', bank_account: null },
    { id: 2, ssn: '222-22-2222', bank_account: 'enc1:b:' },
  ];

  it('answers the very same rows, with no call, when nothing is protected', async () => {
    const back = fakeBackEnd();
    const plain = [{ id: 3, ssn: '333-33-3333', bank_account: null }];
    await expect(decryptFields(plain, ['ssn', 'bank_account'])).resolves.toBe(plain);
    expect(back.calls).toEqual([]);
  });

  it('opens every field of every row in one call', async () => {
    const back = fakeBackEnd({ secure_decrypt: ({ values }) => (values as (string | null)[]).map((v) => (v?.startsWith('enc1:') ? `open ${v}` : v)) });
    const opened = await decryptFields(rows, ['ssn', 'bank_account']);
    expect(opened).toEqual([
      { id: 1, ssn: 'open enc1:a:1111', bank_account: null },
      { id: 2, ssn: '222-22-2222', bank_account: 'open enc1:b:' },
    ]);
    expect(back.callsOf('secure_decrypt')).toEqual([{ values: ['enc1:a:1111', null, '222-22-2222', 'enc1:b:'] }]);
    expect(rows[0].ssn).toBe('enc1:a:1111');
  });
});

describe('sensitive inputs', () => {
  it.each([
    ['123-45-6789', '••6789'],
    [' 12 34 5 ', '••2345'],
    ['', ''],
    [null, ''],
    ['enc1:QUJD:6789', '••6789'],
    ['enc1:QUJD:', ''],
  ])('masks %s as %s', (value, masked) => {
    expect(maskedNumber(value)).toBe(masked);
  });

  it('checks routing numbers by their weighted sum', () => {
    expect(isValidRoutingNumber('011000015')).toBe(true);
    expect(isValidRoutingNumber('011000016')).toBe(false);
    expect(isValidRoutingNumber('0110 0001 5')).toBe(true);
    expect(isValidRoutingNumber('01100001')).toBe(false);
  });

  it.each([
    ['1234', true],
    ['12 34-5', true],
    ['123', false],
    ['123456789012345678', false],
    ['12a45', false],
  ])('account number %s', (value, valid) => {
    expect(isValidAccountNumber(value)).toBe(valid);
  });

  it.each([
    ['', '', null],
    ['011000015', '', 'Enter both the routing number and the account number, or neither.'],
    ['123456789', '12345', "That routing number isn't valid. It's the 9 digits at the bottom left of a check."],
    ['011000015', '12', 'A bank account number is 4 to 17 digits.'],
    ['011000015', '12345', null],
  ])('routing %s, account %s', (routing, account, problem) => {
    expect(bankAccountProblem(routing, account)).toBe(problem);
  });
});
