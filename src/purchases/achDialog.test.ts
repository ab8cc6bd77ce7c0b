import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import { fakeBackEnd, TEST_COMPANY, type FakeBackEnd } from '../testing/fakeBackEnd';
import { FILE_LOCKED_TEXT, localDayUtcBounds, type AchBatchRow } from './ach';
import type { AchWaitingRow } from './ach';
import { ACH_LOCKED_TEXT, makeAchFile, saveAchFileAgain, achAccountsOffered, achBatchWarning, achFileInput, achFileName, achFileProblems, achSavedMessage, defaultAchSettings, includableIds } from './achDialog';
import { buildAchFile } from './achFile';
import { checkNachaFile } from '../testing/nachaChecker';

const waitingRow = (payment_id: number, fields: Partial<AchWaitingRow>): AchWaitingRow => ({
  payment_id, date: '2025-04-10', reference: 'ACH', payee_id: 1, account_id: 3, amount: 123456, bills: 'B-17', vendor: 'Vern Supply',
  check_name: null, is_employee: 0, bank_routing: '021000021', bank_account: '12-3456-78', bank_type: null, ...fields,
});
const settings = { ...defaultAchSettings({ id: 3, name: 'Checking', subtype: 'bank', institution: 'First Bank' }, 'ACME LLC'), bankRouting: '011000015', companyId: '1234567890' };

describe('the Create ACH file dialog', () => {
  it('starts an account without settings from what the books know', () => {
    expect(settings).toMatchObject({ bankName: 'First Bank', companyName: 'ACME LLC', balanced: false, offsetType: 'checking' });
    expect(defaultAchSettings({ id: 4, name: 'Business Savings', subtype: 'bank' }, 'A').offsetType).toBe('savings');
  });

  it('offers the accounts with payments or files and ticks what can be sent', () => {
    const rows = [waitingRow(1, { account_id: 7 }), waitingRow(2, {}), waitingRow(3, { bank_account: ' ' })];
    const accounts = [{ id: 3, name: 'Checking', subtype: 'bank' }, { id: 7, name: 'Ops', subtype: 'bank' }, { id: 9, name: 'Idle', subtype: 'bank' }];
    expect(achAccountsOffered(accounts, rows, [])).toEqual({ offered: accounts.slice(0, 2), chosen: 7 });
    expect(includableIds(rows, 3)).toEqual([2]);
  });

  it('builds a file the checker accepts from waiting payments', () => {
    const input = achFileInput({
      settings,
      description: 'VENDOR PAY',
      effectiveDate: '2025-04-14',
      createdAt: new Date(2025, 3, 11, 9, 0),
      filesMadeThatDay: 2,
      rows: [waitingRow(1, {}), waitingRow(2, { reference: '  ', is_employee: 1, check_name: 'Eve P.', bank_type: 'savings', bills: null, amount: 50000 })],
    });
    expect(input.origin.immediateOrigin).toBe('1234567890');
    expect(input.fileIdModifier).toBe('C');
    expect(input.entries.map((e) => [e.id, e.name, e.business, e.accountType, e.remittance])).toEqual([
      ['PMT 1', 'Vern Supply', true, 'checking', 'Bills B-17'],
      ['PMT 2', 'Eve P.', false, 'savings', null],
    ]);
    expect(achFileProblems(input)).toEqual({ text: null, openSettings: false });
    expect(checkNachaFile(buildAchFile(input)).problems).toEqual([]);
  });

  it('opens the settings only for problems not about one payment, and stops at locked numbers', () => {
    const base = { settings, description: 'VENDOR PAY', effectiveDate: '2025-04-14', createdAt: new Date(), filesMadeThatDay: 0 };
    expect(achFileProblems(achFileInput({ ...base, rows: [waitingRow(1, { bank_routing: '1' })] }))).toEqual({ text: "Vern Supply: the routing number isn't valid.", openSettings: false });
    expect(achFileProblems(achFileInput({ ...base, description: '', rows: [waitingRow(1, {})] })).openSettings).toBe(true);
    expect(achFileProblems(achFileInput({ ...base, rows: [waitingRow(1, { bank_account: 'enc1:x:5678' })] })).text).toBe(ACH_LOCKED_TEXT);
  });

  it('says what it saved and warns of a file whose payments went elsewhere', () => {
    expect(achFileName('Acme/Co', '2025-04-14')).toBe('Acme-Co ACH 2025-04-14.ach');
    expect(achSavedMessage('a.ach', 2, 173456, '2025-04-14')).toBe(
      "Saved a.ach: 2 payments, $1,734.56, arriving 04/14/2025. Upload it in your bank's business banking (usually Payments or ACH → Upload file), then approve it there.",
    );
    const batch = { id: 1, account_id: 3, account_name: 'Checking', effective_date: '2025-04-14', entry_count: 3, total: 1, file_name: 'a', created_at: '', marked: 1 };
    expect(achBatchWarning(batch)).toBe('2 of these payments are also in another file, made on another computer. Upload only one of the two, or a vendor is paid twice.');
    expect(achBatchWarning({ ...batch, marked: 3 })).toBeNull();
  });
});

describe('making an ACH file, with a stand-in bridge (the save panel needs the window)', () => {
  let back: FakeBackEnd;
  let picked: string | null;
  let writeFails: boolean;
  const request = () => ({
    accountId: 3,
    companyName: 'ACME LLC',
    settings,
    description: 'VENDOR PAY',
    effectiveDate: '2025-04-14',
    createdAt: new Date(2025, 3, 11, 23, 30),
    rows: [waitingRow(1, {})],
  });
  const executed = () => back.callsOf('plugin:sql|execute').map((a) => String(a.query).split(/\s+/).slice(0, 3).join(' '));

  beforeEach(() => {
    resetDatabaseForTests();
    picked = '/home/me/ACME ACH 2025-04-14.ach';
    writeFails = false;
    back = fakeBackEnd({
      current_company: () => TEST_COMPANY,
      'plugin:sql|select': () => [{ made: 2 }],
      'plugin:sql|execute': () => [1, 0],
      pick_save_path: () => picked,
      secure_encrypt: (args) => (args.values as string[]).map((v) => `enc1:${v.length}`),
      record_ach_batch: () => 77,
      write_payment_file: () => {
        if (writeFails) throw 'The disk is full.';
        return null;
      },
    });
  });
  afterEach(() => resetDatabaseForTests());

  it('keeps the settings, records the protected file and writes it', async () => {
    expect(await makeAchFile(request())).toBe(
      "Saved ACME ACH 2025-04-14.ach: 1 payment, $1,234.56, arriving 04/14/2025. Upload it in your bank's business banking (usually Payments or ACH → Upload file), then approve it there.",
    );
    expect(executed()).toEqual(['INSERT INTO ach_settings']);
    const [recorded] = back.callsOf('record_ach_batch');
    expect(recorded.batch).toMatchObject({ accountId: 3, paymentIds: [1], total: 123456, fileName: 'ACME ACH 2025-04-14.ach', contents: expect.stringMatching(/^enc1:/) });
    const [written] = back.callsOf('write_payment_file');
    // The third file of the local day carries C.
    expect(String(written.contents).slice(0, 34)).toBe('101 0110000151234567890250411' + '2330C');
    expect(back.callsOf('plugin:sql|select')[0].values).toEqual(localDayUtcBounds('2025-04-11'));
  });

  it('keeps the settings but records nothing when the save panel is cancelled', async () => {
    picked = null;
    expect(await makeAchFile(request())).toBeNull();
    expect(executed()).toEqual(['INSERT INTO ach_settings']);
    expect(back.callsOf('record_ach_batch')).toEqual([]);
  });

  it('undoes the recorded file when it cannot be written, so its payments keep waiting', async () => {
    writeFails = true;
    await expect(makeAchFile(request())).rejects.toBe('The disk is full.');
    expect(executed()).toEqual(['INSERT INTO ach_settings', 'DELETE FROM ach_batches']);
    expect(back.callsOf('plugin:sql|execute')[1].values).toEqual([77]);
  });

  it('stops before anything is kept when the file would be refused', async () => {
    await expect(makeAchFile({ ...request(), description: '' })).rejects.toMatchObject({
      message: 'Enter the description vendors see (letters or digits).',
      openSettings: true,
    });
    expect(executed()).toEqual([]);
    expect(back.callsOf('pick_save_path')).toEqual([]);
  });
});

describe('saving an earlier ACH file again (stand-in back end)', () => {
  const batch = { id: 77, file_name: 'ACME ACH 2025-04-14.ach' } as AchBatchRow;
  const SAVED = 'enc1:c2VhbGVkIGZpbGU=:';

  beforeEach(() => resetDatabaseForTests());
  afterEach(() => resetDatabaseForTests());

  it.each([
    ['opened on this computer', (values: unknown) => (values as string[]).map(() => '101 021000021 …'), null],
    ['still locked here', (values: unknown) => values, FILE_LOCKED_TEXT],
  ])('writes the stored text only when it is %s', async (_, decrypt, refusal) => {
    const back = fakeBackEnd({
      current_company: () => TEST_COMPANY,
      'plugin:sql|select': () => [{ contents: SAVED }],
      secure_decrypt: ({ values }) => decrypt(values),
      pick_save_path: () => '/home/me/again.ach',
      write_payment_file: () => null,
    });
    const saving = saveAchFileAgain(batch);
    if (refusal) await expect(saving).rejects.toThrow(refusal);
    else await expect(saving).resolves.toBe('Saved again.ach again.');
    expect(back.callsOf('secure_decrypt')).toEqual([{ values: [SAVED] }]);
    expect(back.callsOf('write_payment_file')).toEqual(refusal ? [] : [{ path: '/home/me/again.ach', contents: '101 021000021 …' }]);
  });
});
