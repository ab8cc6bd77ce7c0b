import { fireEvent, render, screen } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import { fakeSelects } from '../testing/fakeSelects';
import { COMPUTER_WORD } from '../ui';
import { CreateAchFileDialog } from './CreateAchFileDialog';

const LOCKED_OFFSET = 'enc1:c2VhbGVkIG9mZnNldA==:4321';
const WAITING = {
  payment_id: 9, date: '2025-04-10', reference: 'ACH', payee_id: 4, account_id: 3, amount: 20000, bills: 'B-17', vendor: 'Vern Supply',
  check_name: null, is_employee: 0, bank_routing: '021000021', bank_account: 'enc1:c2VhbGVkIGFjY291bnQ=:5678', bank_type: 'checking',
};
const SETTINGS = {
  account_id: 3, bank_name: 'First National', bank_routing: '011000015', company_id: '1234567890', immediate_origin: '',
  company_name: 'ACME LLC', balanced: 1, offset_account: LOCKED_OFFSET, offset_type: 'checking',
};

describe('the Create ACH file dialog on a computer where the numbers are locked (stand-in back end)', () => {
  beforeEach(() => resetDatabaseForTests());
  afterEach(() => resetDatabaseForTests());

  it('shows the locked numbers masked, lets none be changed, and makes no file of them', async () => {
    const back = fakeSelects(
      [
        [/FROM ach_payments a/, [WAITING]],
        [/FROM ach_batches b/, []],
        [/AS made FROM ach_batches/, [{ made: 0 }]],
        [/FROM accounts/, [{ id: 3, code: '1000', name: 'Checking', type: 'asset', subtype: 'bank', is_active: 1 }]],
        [/FROM ach_settings/, [SETTINGS]],
      ],
      // Locked here: the back end hands protected values back as they are.
      { secure_decrypt: ({ values }) => values },
    );
    render(<CreateAchFileDialog onClose={() => undefined} />);
    await screen.findByText('Checking ••5678');
    fireEvent.click(await screen.findByRole('button', { name: 'Change' }));
    const offset = screen.getByLabelText("This account's full number") as HTMLInputElement;
    expect(offset.disabled).toBe(true);
    expect(offset.value).toBe(`••4321  ·  Locked on this ${COMPUTER_WORD}`);

    fireEvent.click(screen.getByRole('button', { name: 'Save file for 1 payment' }));
    expect((await screen.findByRole('alert')).textContent).toBe(
      `Some bank account numbers are locked on this ${COMPUTER_WORD}. Unlock sensitive information first (the banner at the top).`,
    );
    expect(back.callsOf('pick_save_path')).toEqual([]);
    expect(back.callsOf('record_ach_batch')).toEqual([]);
  });
});
