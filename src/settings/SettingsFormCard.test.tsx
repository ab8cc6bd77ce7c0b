import { render, screen } from '@testing-library/react';
import userEvent from '@testing-library/user-event';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { ReadOnlyContext } from '../companyData';
import { SettingsFormCard } from './SettingsFormCard';

function NameForm({ save, alwaysWritable = false, unconfirmed = false }: { save: (name: string) => Promise<void>; alwaysWritable?: boolean; unconfirmed?: boolean }) {
  const [name, setName] = useState('Acme');
  return (
    <SettingsFormCard title="Company" snapshot={JSON.stringify({ name })} loaded save={() => save(name)} alwaysWritable={alwaysWritable} unconfirmed={unconfirmed}>
      <label className="field">
        <span>Company name</span>
        <input value={name} onChange={(e) => setName(e.target.value)} />
      </label>
    </SettingsFormCard>
  );
}

const saveButton = () => screen.getByRole('button', { name: /^Sav/ }) as HTMLButtonElement;

describe('SettingsFormCard', () => {
  it('enables Save only for a change; a failed save shows its message and stays changed; a good one is clean', async () => {
    const user = userEvent.setup();
    const saved: string[] = [];
    let fail = true;
    render(
      <NameForm
        save={async (name) => {
          if (fail) throw new Error('Company name is required.');
          saved.push(name);
        }}
      />,
    );
    expect(saveButton().disabled).toBe(true);
    await user.type(screen.getByLabelText('Company name'), ' Bakery');
    expect(saveButton().disabled).toBe(false);

    await user.click(saveButton());
    expect(screen.getByRole('alert').textContent).toBe('Company name is required.');
    expect(saveButton().disabled).toBe(false);

    fail = false;
    await user.type(screen.getByLabelText('Company name'), '{Enter}');
    expect(saved).toEqual(['Acme Bakery']);
    expect(screen.queryByRole('alert')).toBeNull();
    expect(saveButton().disabled).toBe(true);
  });

  it('saves defaults never saved as they stand: confirming them needs no change', async () => {
    const user = userEvent.setup();
    const saved: string[] = [];
    render(<NameForm unconfirmed save={async (name) => void saved.push(name)} />);
    expect(saveButton().disabled).toBe(false);
    await user.click(saveButton());
    expect(saved).toEqual(['Acme']);
  });

  it.each([
    [false, true],
    [true, false],
  ])('in read-only books (always writable: %s) keeps Save disabled: %s', async (alwaysWritable, disabled) => {
    const user = userEvent.setup();
    render(
      <ReadOnlyContext.Provider value={{ readOnly: true, why: 'These books are open read-only, so nothing can be changed here.' }}>
        <NameForm save={async () => undefined} alwaysWritable={alwaysWritable} />
      </ReadOnlyContext.Provider>,
    );
    await user.type(screen.getByLabelText('Company name'), 'x');
    expect(saveButton().disabled).toBe(disabled);
  });
});
