// Who may change the closing date: anyone in a company that isn't shared;
// in a shared one the owner, an admin or the accountant, and no one else.
import { render, screen } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { fakeSelects } from '../testing/fakeSelects';
import { BooksSection } from './BooksSection';

function books(status: unknown) {
  fakeSelects([[/FROM settings/, [{ key: 'closing_date', value: '2024-12-31' }]]], { sync_status: () => status });
  render(<BooksSection onSaved={() => undefined} onOpenTransaction={() => undefined} />);
}

const HINT = 'Only the owner, an admin or the accountant can change the closing date.';

describe('the closing date in Settings → Books', () => {
  it.each([
    ['a company that is not shared', { shared: false, role: null }, true],
    ['the owner', { shared: true, role: 'owner' }, true],
    ['an admin', { shared: true, role: 'admin' }, true],
    ['the accountant', { shared: true, role: 'accountant' }, true],
    ['a bookkeeper', { shared: true, role: 'bookkeeper' }, false],
    ['View only', { shared: true, role: 'view_only' }, false],
  ])('for %s is changeable: %s', async (_, status, changeable) => {
    books(status);
    const field = await screen.findByLabelText('Close the books through');
    await screen.findByText(changeable ? 'Nothing dated on or before this date can be added, changed or deleted.' : HINT);
    expect((field as HTMLInputElement).disabled).toBe(!changeable);
    expect(screen.queryByRole('button', { name: 'Remove closing date' }) !== null).toBe(changeable);
  });
});
