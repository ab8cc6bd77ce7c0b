import { describe, expect, it } from 'vitest';
import type { AchWaitingRow } from './ach';
import { ACH_LOCKED_TEXT, achAccountsOffered, achBatchWarning, achFileInput, achFileName, achFileProblems, achSavedMessage, defaultAchSettings, includableIds } from './achDialog';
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
