import { act, fireEvent, render, screen, within } from '@testing-library/react';
import { afterEach, describe, expect, it, vi } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import type { CommandHandler } from '../testing/fakeBackEnd';
import { closeEvents } from '../shell/events';
import { fakeSelects } from '../testing/fakeSelects';
import { InviteForm } from './InviteForm';
import { OpenSharedDialog } from './OpenSharedDialog';
import { PeopleSection } from './PeopleSection';
import { ShareDialog } from './ShareDialog';
import { UnsavedChangesDialog } from './UnsavedChangesDialog';

afterEach(() => {
  closeEvents();
  resetDatabaseForTests();
});

const KEY_READY: Record<string, CommandHandler> = {
  account_key_fingerprint: () => 'ABCD-0123-4567-89EF',
  account_key_post_quantum: () => true,
};

async function answered() {
  await act(() => new Promise((done) => setTimeout(done, 20)));
}

const button = (name: string) => screen.getByRole('button', { name }) as HTMLButtonElement;

describe('ShareDialog', () => {
  it('gives a company without a reference one before sharing it', async () => {
    const back = fakeSelects([[/FROM settings/, []]], { ...KEY_READY, save_together: () => [{ rowsAffected: 1 }], sync_share: () => ({ shared: true }) });
    const onShared = vi.fn();
    render(<ShareDialog name="Acme" onClose={() => undefined} onShared={onShared} />);
    await answered();
    fireEvent.click(button('Share'));
    await vi.waitFor(() => expect(onShared).toHaveBeenCalled());
    const names = back.calls.map((call) => call.name).filter((name) => name === 'save_together' || name === 'sync_share');
    expect(names).toEqual(['save_together', 'sync_share']);
    const write = back.callsOf('save_together')[0].writes as { params: unknown[] }[];
    expect(write[0].params[0]).toBe('company_ref');
  });

  it('asks for the password when the key needs its update, then the two-step code the server asks for', async () => {
    const back = fakeSelects([[/FROM settings/, [{ key: 'company_ref', value: 'ref-1' }]]], {
      account_key_fingerprint: () => 'ABCD-0123-4567-89EF',
      account_key_post_quantum: () => false,
      account_set_up_key: ({ code }) => {
        if (!code) throw '[code] Enter the code from your authenticator app.';
        return null;
      },
      sync_share: () => ({ shared: true }),
    });
    render(<ShareDialog name="Acme" onClose={() => undefined} onShared={() => undefined} />);
    await screen.findByText("Enter your Wendrosil password once to update your account's key.");
    expect(button('Share').disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Wendrosil password'), { target: { value: 'secret words' } });
    fireEvent.click(button('Share'));
    await screen.findByText('Enter the code from your authenticator app.');
    expect(button('Share').disabled).toBe(true);
    fireEvent.change(screen.getByLabelText('Two-step code'), { target: { value: '123456' } });
    fireEvent.click(button('Share'));
    await vi.waitFor(() => expect(back.callsOf('sync_share')).toHaveLength(1));
    expect(back.callsOf('account_set_up_key').at(-1)).toEqual({ password: 'secret words', code: '123456' });
  });

  it('says what the server keeps: everything but the books', async () => {
    fakeSelects([[/FROM settings/, [{ key: 'company_ref', value: 'ref-1' }]]], KEY_READY);
    render(<ShareDialog name="Acme" onClose={() => undefined} onShared={() => undefined} />);
    const keeps = (await screen.findByText('What the Wendrosil server keeps:')).closest('li')!;
    expect(keeps.textContent).toBe(
      "What the Wendrosil server keeps: the company's name; the name and email address of each person who shares it or is invited, and their role; the name of each computer it's on; and when changes are made and how big they are. It can't read the books themselves.",
    );
  });

  it("shows the back end's refusal and lets the user try again", async () => {
    fakeSelects([[/FROM settings/, [{ key: 'company_ref', value: 'ref-1' }]]], { ...KEY_READY, sync_share: () => { throw 'This company is already shared.'; } });
    render(<ShareDialog name="Acme" onClose={() => undefined} onShared={() => undefined} />);
    await answered();
    fireEvent.click(button('Share'));
    expect((await screen.findByRole('alert')).textContent).toBe('This company is already shared.');
    expect(button('Share').disabled).toBe(false);
  });
});

describe('InviteForm', () => {
  it.each([
    ['by default the code is given by hand, and shown once', null, false, 'Invitation sent to kim@example.com. Give them this code (it isn\'t shown again): ABCD-EFGH-JKLM'],
    ['with the code e-mailed', 'Email them the code', true, 'Invitation sent to kim@example.com.'],
  ])('%s', async (_, choice, emailCode, sentence) => {
    const back = fakeSelects([], { people_invite: () => ({ id: 3, code: 'ABCD-EFGH-JKLM' }) });
    render(<InviteForm onInvited={() => undefined} />);
    if (choice) fireEvent.click(screen.getByLabelText(new RegExp(choice)));
    fireEvent.change(screen.getByLabelText('Name'), { target: { value: '   ' } });
    fireEvent.change(screen.getByLabelText('Email'), { target: { value: ' kim@example.com ' } });
    expect((screen.getByLabelText('Role') as HTMLSelectElement).value).toBe('bookkeeper');
    fireEvent.click(button('Send invitation'));
    expect((await screen.findByRole('status')).textContent).toBe(sentence);
    expect(back.callsOf('people_invite')).toEqual([{ email: 'kim@example.com', name: null, role: 'bookkeeper', emailCode }]);
    expect((screen.getByLabelText('Email') as HTMLInputElement).value).toBe('');
  });
});

const LIST = [
  { company_ref: 'r1', name: 'Acme', role: 'owner', ready: true, snapshot_size: 2_400_000, here: null },
  { company_ref: 'r2', name: 'Beta Books', role: 'bookkeeper', ready: false, snapshot_size: null, here: null },
];

describe('OpenSharedDialog', () => {
  it('lists the companies: a ready one opens, one still being shared does not', async () => {
    fakeSelects([], { ...KEY_READY, account_status: () => ({ signed_in: true }), sync_shared_companies: () => LIST });
    render(<OpenSharedDialog onClose={() => undefined} />);
    const acme = (await screen.findByText('Acme')).closest('li')!;
    expect(acme.textContent).toBe('Acme · 2.3 MBOpen');
    await vi.waitFor(() => expect((within(acme).getByRole('button') as HTMLButtonElement).disabled).toBe(false));
    const beta = screen.getByText('Beta Books').closest('li')!;
    expect(beta.textContent).toBe('Beta Books · waiting for its owner to finish sharingOpen');
    expect((within(beta).getByRole('button') as HTMLButtonElement).disabled).toBe(true);
  });

  it('switches to a copy kept here instead of downloading another, and says which one is open now', async () => {
    const back = fakeSelects([], {
      ...KEY_READY,
      account_status: () => ({ signed_in: true }),
      current_company: () => ({ path: '/books/Acme.wendrosil', name: 'Acme', url: 'sqlite:/books/Acme.wendrosil' }),
      sync_shared_companies: () => [
        { ...LIST[0], here: '/books/Acme.wendrosil' },
        { ...LIST[1], ready: true, here: '/home/Shared companies/Beta Books.wendrosil' },
      ],
      open_company_file: () => ({ path: '/home/Shared companies/Beta Books.wendrosil' }),
    });
    render(<OpenSharedDialog onClose={() => undefined} />);
    const acme = (await screen.findByText('Acme')).closest('li')!;
    await vi.waitFor(() => expect(acme.textContent).toMatch(/^Acme · open on this \w+ now$/));
    expect(within(acme).queryByRole('button')).toBeNull();
    const beta = screen.getByText('Beta Books').closest('li')!;
    expect(beta.textContent).toMatch(/^Beta Books · already on this \w+Switch to it$/);
    fireEvent.click(within(beta).getByRole('button', { name: 'Switch to it' }));
    await vi.waitFor(() =>
      expect(back.callsOf('open_company_file')).toEqual([{ path: '/home/Shared companies/Beta Books.wendrosil', force: false }]),
    );
    expect(back.callsOf('sync_open_shared')).toEqual([]);
  });

  it('shows someone who joined and waits for access the key the owner will check', async () => {
    fakeSelects([], {
      ...KEY_READY,
      account_status: () => ({ signed_in: true }),
      sync_shared_companies: () => [LIST[1]],
      people_accept: () => ({ company_ref: 'r2', name: 'Beta Books', inviter: 'Pat', email: 'kim@example.com', ready: false }),
    });
    render(<OpenSharedDialog onClose={() => undefined} joining />);
    fireEvent.change(await screen.findByLabelText('Your invitation code'), { target: { value: 'ABCD-EFGH-JKLM' } });
    await vi.waitFor(() => expect(button('Join').disabled).toBe(false));
    fireEvent.click(button('Join'));
    const note = await screen.findByText(/You've joined/);
    expect(note.textContent).toBe(
      "You've joined Beta Books. Waiting for Pat to give you access: they check your key with you first, so they'll ask what Wendrosil shows as your key (below, and in Settings → You → Wendrosil account). We'll email you at kim@example.com when it's ready, and it will be here to open.",
    );
    const key = (await screen.findByText('ABCD-0123-4567-89EF')).closest('p')!;
    expect(key.textContent).toBe('Your key: ABCD-0123-4567-89EF. Whoever gives you access to a shared company checks it against this.');
  });

  it('joins first and only then shows the list, naming the company without its final full stop', async () => {
    const back = fakeSelects([], {
      ...KEY_READY,
      account_status: () => ({ signed_in: true }),
      sync_shared_companies: () => LIST,
      people_accept: () => ({ company_ref: 'r1', name: 'Acme Inc.', inviter: 'Pat', email: 'kim@example.com', ready: true }),
    });
    render(<OpenSharedDialog onClose={() => undefined} joining />);
    const field = await screen.findByLabelText('Your invitation code');
    expect(screen.queryByText('Acme')).toBeNull();
    expect(button('Join').disabled).toBe(true);
    fireEvent.change(field, { target: { value: 'abcd efgh-jklm' } });
    fireEvent.click(button('Join'));
    const note = await screen.findByText(/You've joined/);
    expect(note.textContent).toMatch(/^You've joined Acme Inc\. Click Open to download your copy to this \w+\.$/);
    expect(back.callsOf('people_accept')).toEqual([{ code: 'abcd efgh-jklm' }]);
    await screen.findByText('Acme');
  });
});

describe('UnsavedChangesDialog', () => {
  const STORED = JSON.stringify({ kind: 'expense', date: '2026-03-20', payee_id: 4, due_date: '2026-03-25', splits: [{ account_id: 10, amount: 500 }, { account_id: 20, amount: -500 }] });
  const rows = [
    { id: 1, at: '2026-04-02', action: 'new', transaction_id: 90, entry: STORED, reason: 'the books are closed through 2026-03-31', kind: null, reference: null, date: null },
    { id: 2, at: '2026-04-02', action: 'new', transaction_id: 91, entry: JSON.stringify({ kind: 'paycheck', date: '2026-03-20', splits: [] }), reason: 'the books are closed through 2026-03-31', kind: null, reference: null, date: null },
  ];

  it('saves a new record again on the chosen day, then lets it go; a paycheck is only dismissed', async () => {
    let left = rows;
    const back = fakeSelects(
      [
        [/FROM sync_undone/, () => left],
        [/FROM payees/, [{ id: 4, name: 'Corner Office Supply' }]],
      ],
      {
        save_transaction: () => 301,
        'plugin:sql|execute': ({ values }) => {
          left = left.filter((row) => row.id !== (values as number[])[0]);
          return [1, 0];
        },
      },
    );
    render(<UnsavedChangesDialog onClose={() => undefined} openTransaction={() => undefined} />);
    const first = (await screen.findByText(/Corner Office Supply/)).closest('li')!;
    const second = screen.getByText(/^Paycheck/).closest('li')!;
    expect(within(second).queryByRole('button', { name: 'Save again' })).toBeNull();
    fireEvent.change(within(first).getByLabelText('Date to save it on'), { target: { value: '04/02/2026' } });
    fireEvent.blur(within(first).getByLabelText('Date to save it on'));
    fireEvent.click(within(first).getByRole('button', { name: 'Save again' }));
    await vi.waitFor(() => expect(back.callsOf('save_transaction')).toHaveLength(1));
    expect(back.callsOf('save_transaction')[0]).toMatchObject({ id: null, txn: { kind: 'expense', date: '2026-04-02', dueDate: '2026-04-02', payeeId: 4 } });
    await vi.waitFor(() => expect(screen.queryByText(/Corner Office Supply/)).toBeNull());
    fireEvent.click(button('Dismiss'));
    await screen.findByText('Nothing left to review.');
  });
});

describe('PeopleSection', () => {
  const PEOPLE = {
    you: { user_id: 1, role: 'owner' },
    members: [
      { user_id: 1, name: 'Pat Owner', email: 'pat@example.com', role: 'owner', ready: true },
      { user_id: 2, name: 'Kim Keeper', email: 'kim@example.com', role: 'bookkeeper', ready: false },
    ],
    invitations: [{ id: 5, name: null, email: 'lee@example.com', role: 'view_only', expires_at: '2026-12-24T10:00:00Z' }],
  };

  it("lets the owner check a member's key and give access, change roles and cancel invitations", async () => {
    const back = fakeSelects([[/FROM settings/, [{ key: 'company_ref', value: 'ref 1' }]], [/FROM sync_adjustments/, []]], {
      sync_status: () => ({ shared: true, state: 'up_to_date', waiting: 0, role: 'owner' }),
      server_request: () => PEOPLE,
      people_waiting_keys: () => [{ user_id: 2, fingerprint: '0A1B-2C3D-4E5F-6071', changed: true }],
      people_give_key: () => null,
    });
    render(<PeopleSection />);
    const kim = (await screen.findByText('Kim Keeper')).closest('li')!;
    expect(within(kim).queryByText(/Waiting for the owner or an admin/)).toBeNull();
    fireEvent.click(within(kim).getByRole('button', { name: 'Check their key and give access…' }));
    within(kim).getByText('Their key changed since you last gave them access. That happens after a password reset, but check with them first.');
    expect(within(kim).getByText(/It must be/).textContent).toMatch(
      /^Ask Kim Keeper what Wendrosil shows as their key \(Settings → You → Wendrosil account, on their \w+\)\. It must be 0A1B-2C3D-4E5F-6071\.$/,
    );
    fireEvent.click(within(kim).getByRole('button', { name: 'It matches: give access' }));
    await vi.waitFor(() => expect(back.callsOf('people_give_key')).toEqual([{ userId: 2, fingerprint: '0A1B-2C3D-4E5F-6071' }]));

    const pat = screen.getByText('Pat Owner').closest('li')!;
    expect(within(pat).queryByRole('combobox')).toBeNull();
    expect(within(pat).queryByRole('button', { name: /Leave|Remove/ })).toBeNull();
    fireEvent.change(within(kim).getByLabelText("Kim Keeper's role"), { target: { value: 'accountant' } });
    await vi.waitFor(() =>
      expect(back.callsOf('server_request')).toContainEqual({ method: 'PATCH', path: '/api/sync/ref%201/people/2', body: { role: 'accountant' } }),
    );
    const invitation = screen.getByText('lee@example.com').closest('li')!;
    expect(invitation.textContent).toMatch(/Invited · code good until 12\/24\/2026View onlyCancel$/);
    fireEvent.click(within(invitation).getByRole('button', { name: 'Cancel' }));
    await vi.waitFor(() => expect(back.callsOf('server_request')).toContainEqual({ method: 'DELETE', path: '/api/sync/ref%201/invitations/5', body: null }));
    screen.getByRole('heading', { name: 'Invite someone' });
  });

  it('shows a bookkeeper waiting for access their own key, and no invitation form', async () => {
    fakeSelects([[/FROM settings/, [{ key: 'company_ref', value: 'ref-1' }]], [/FROM sync_adjustments/, []]], {
      ...KEY_READY,
      sync_status: () => ({ shared: true, state: 'up_to_date', waiting: 0, role: 'bookkeeper' }),
      server_request: () => ({ ...PEOPLE, you: { user_id: 2, role: 'bookkeeper' } }),
    });
    render(<PeopleSection />);
    const kim = (await screen.findByText('Kim Keeper')).closest('li')!;
    expect(kim.textContent).toContain(' (you) kim@example.com · Waiting for the owner or an admin to give you access');
    expect(kim.textContent).toContain('Your key: ABCD-0123-4567-89EF. Whoever gives you access to a shared company checks it against this.');
    within(kim).getByRole('button', { name: 'Leave…' });
    expect(screen.queryByRole('heading', { name: 'Invite someone' })).toBeNull();
  });

  it('explains a copy shared through another account', async () => {
    fakeSelects([[/FROM settings/, [{ key: 'company_ref', value: 'ref-1' }]], [/FROM sync_adjustments/, []]], {
      sync_status: () => ({ shared: true, state: 'up_to_date', waiting: 0, role: null }),
      server_request: () => {
        throw "This company isn't shared with your Wendrosil account.";
      },
    });
    render(<PeopleSection />);
    await screen.findByText(/This copy of the company was shared through a different Wendrosil account or server/);
  });

  it('lists the notes sync left until each is dismissed', async () => {
    let notes = [{ id: 4, detail: 'A change from Kim was skipped: the books are closed through 2026-03-31', at: '2026-04-02T10:00:00Z' }];
    const back = fakeSelects([[/FROM settings/, [{ key: 'company_ref', value: 'ref-1' }]], [/FROM sync_adjustments/, () => notes]], {
      sync_status: () => ({ shared: true, state: 'up_to_date', waiting: 0, role: 'bookkeeper' }),
      server_request: () => ({ ...PEOPLE, you: { user_id: 2, role: 'bookkeeper' }, members: [] }),
      'plugin:sql|execute': () => {
        notes = [];
        return [1, 0];
      },
    });
    render(<PeopleSection />);
    const card = (await screen.findByRole('heading', { name: 'Changes to review' })).closest('section')!;
    within(card).getByText(/A change from Kim was skipped/);
    fireEvent.click(within(card).getByRole('button', { name: 'Dismiss' }));
    await vi.waitFor(() => expect(screen.queryByRole('heading', { name: 'Changes to review' })).toBeNull());
    expect(back.callsOf('plugin:sql|execute')[0]).toMatchObject({ query: 'DELETE FROM sync_adjustments WHERE id = $1', values: [4] });
  });
});
