import { render, screen } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { useCompany } from '../../companyData';
import { fakeSelects } from '../../testing/fakeSelects';
import { CompanyProvider } from './CompanyProvider';

function ShownName() {
  return <span data-testid="name">{useCompany().company.name}</span>;
}

describe('CompanyProvider (the back end is a stand-in: jsdom has none)', () => {
  afterEach(() => vi.unstubAllGlobals());

  it('shows no name until the company row is read, then the stored one, never the default in between', async () => {
    let answer: (rows: unknown[]) => void = () => undefined;
    const row = new Promise<unknown[]>((resolve) => (answer = resolve));
    fakeSelects([[/FROM company WHERE id = 1/, () => []]], {
      'plugin:sql|select': () => row,
    });
    render(
      <CompanyProvider>
        <ShownName />
      </CompanyProvider>,
    );
    expect(screen.getByTestId('name').textContent).toBe('');
    answer([{ name: 'Walk Test Co', user_name: '', address: null, email: null, phone: null }]);
    await vi.waitFor(() => expect(screen.getByTestId('name').textContent).toBe('Walk Test Co'));
  });

  it('falls back to the default name when the row cannot be read', async () => {
    fakeSelects([], { 'plugin:sql|select': () => Promise.reject('no such table: company') });
    render(
      <CompanyProvider>
        <ShownName />
      </CompanyProvider>,
    );
    await vi.waitFor(() => expect(screen.getByTestId('name').textContent).toBe('My Company'));
  });
});
