import { afterAll, describe, expect, test } from 'vitest';
import { startAccountInstance, type AccountInstance } from './accountInstance';
import { accountServerProcess } from './accountServerProcess';
import { companySql, syncAll as syncSharedCompany, type SyncStatus } from './sharedCompanies';

// A company shared between three computers through the real account server:
// Ann's two computers and Bob's, each the application in browser mode with a
// home and a keyring of its own, driven through the bridge as the page drives
// it. What the native tests already check against the real server (batches of
// 200, the copy due every 500, the key hand-over, restored copies) isn't
// repeated here.

const ANN = { email: 'ann@example.com', password: 'ann has a long password', name: 'Ann' };
const BOB = { email: 'bob@example.com', password: 'bob has a long password', name: 'Bob' };
const REF = 'acme-e2e';
const IDS_PER_COMPUTER = 2 ** 40;


interface Computer extends AccountInstance {
  select: (query: string, values?: unknown[]) => Promise<Record<string, unknown>[]>;
  // Saves rows through the write path, each with a new id of its table ($1).
  insert: (rows: { table: string; sql: string; params?: unknown[] }[]) => Promise<number[]>;
  device: () => Promise<number>;
}

// Its tests start programs, browsers and keyrings for up to five computers
// and work out several password keys each: on a machine busy with the other
// suites one of them took three quarters of the usual limit.
describe('a company shared between three computers', { timeout: 180_000 }, () => {
  const server = accountServerProcess();
  const computers: Computer[] = [];
  afterAll(async () => {
    for (const computer of computers) await computer.stop();
  });

  async function start(account: typeof ANN): Promise<Computer> {
    const instance = await startAccountInstance(server.appArgs());
    const signedIn = await instance.app.call('account_sign_in', { email: account.email, password: account.password });
    expect(signedIn.status, JSON.stringify(signedIn.body)).toBe(200);
    const { select, insert } = companySql(instance);
    const device = async () => Number((await select('SELECT number FROM sync_device'))[0]?.number ?? -1);
    const computer = { ...instance, select, insert, device };
    computers.push(computer);
    return computer;
  }

  const syncAll = () => syncSharedCompany(computers);

  const payees = async (computer: Computer, like: string) =>
    (await computer.select('SELECT id, name FROM payees WHERE name LIKE $1 ORDER BY id', [like])) as { id: number; name: string }[];

  let a: Computer;
  let b: Computer;
  let c: Computer;

  test('Ann shares the company from her first computer', async () => {
    await server.signUp(ANN.email, ANN.password, ANN.name);
    await server.signUp(BOB.email, BOB.password, BOB.name);
    a = await start(ANN);
    const path = `${a.app.home}/Acme.wendrosil`;
    await a.ok('new_company_file', { path, name: 'Acme' });
    await a.ok('save_together', { writes: [{ sql: "INSERT INTO settings (key, value) VALUES ('company_ref', $1)", params: [REF] }] });
    const shared = await a.ok<SyncStatus>('sync_share');
    expect(shared).toMatchObject({ shared: true, state: 'up_to_date', waiting: 0, role: 'owner', message: null });
    expect(await a.device()).toBe(0);
    expect(await a.refused('sync_share')).toBe('This company is already shared.');
  });

  test('her second computer opens it as "Acme.wendrosil", then "Acme 2.wendrosil"', async () => {
    b = await start(ANN);
    const list = await b.ok<{ company_ref: string; name: string; role: string; ready: boolean }[]>('sync_shared_companies');
    expect(list).toEqual([expect.objectContaining({ company_ref: REF, name: 'Acme', role: 'owner', ready: true })]);
    const first = await b.ok<string>('sync_open_shared', { companyRef: REF });
    expect(first.endsWith('/Acme.wendrosil')).toBe(true);
    const second = await b.ok<string>('sync_open_shared', { companyRef: REF });
    expect(second.endsWith('/Acme 2.wendrosil')).toBe(true);
    await b.ok('open_company_file', { path: first });
    expect(await b.device()).toBeGreaterThan(0);
  });

  test('Bob accepts an invitation with the code typed lower-cased and spaced', async () => {
    const invitation = await a.ok<{ code: string }>('people_invite', { email: BOB.email, name: 'Bob', role: 'bookkeeper', emailCode: false });
    expect(invitation.code).toMatch(/^[A-Z0-9]{4}-[A-Z0-9]{4}-[A-Z0-9]{4}$/);
    c = await start(BOB);
    const typed = ` ${invitation.code.toLowerCase().replace(/-/g, ' ')} `;
    expect(await c.ok('people_accept', { code: typed })).toMatchObject({ ready: true, company_ref: REF });
    await c.ok('open_company_file', { path: await c.ok<string>('sync_open_shared', { companyRef: REF }) });
    expect(await c.ok<SyncStatus>('sync_now')).toMatchObject({ state: 'up_to_date', role: 'bookkeeper' });
  });

  test("a change on each computer reaches the others, each with ids from its computer's range", async () => {
    const made = new Map<Computer, number>();
    for (const [i, computer] of [a, b, c].entries()) {
      const [id] = await computer.insert([{ table: 'payees', sql: 'INSERT INTO payees (id, name) VALUES ($1, $2)', params: [`From computer ${i}`] }]);
      made.set(computer, id);
    }
    await syncAll();
    for (const computer of [a, b, c]) {
      const number = await computer.device();
      const id = made.get(computer)!;
      expect(id).toBeGreaterThan(number * IDS_PER_COMPUTER);
      expect(id).toBeLessThan((number + 1) * IDS_PER_COMPUTER);
      for (const other of [a, b, c]) expect((await payees(other, 'From computer %')).map((row) => row.id)).toContain(id);
    }
  });

  test('the same payee and invoice number made on two computers while offline: one payee, invoices "1001" and "1001-2"', async () => {
    await server.pause();
    for (const [computer, date] of [[a, '2025-03-01'], [b, '2025-03-02']] as const) {
      await computer.insert([{ table: 'payees', sql: 'INSERT INTO payees (id, name) VALUES ($1, $2)', params: ['Offline Supplies'] }]);
      await computer.insert([{ table: 'transactions', sql: "INSERT INTO transactions (id, kind, date, reference) VALUES ($1, 'invoice', $2, '1001')", params: [date] }]);
    }
    await server.resume();
    await syncAll();
    for (const computer of [a, b, c]) {
      expect((await payees(computer, 'Offline Supplies')).length).toBe(1);
      // Whichever reached the server second is the one renumbered.
      const invoices = await computer.select("SELECT reference FROM transactions WHERE kind = 'invoice' ORDER BY reference");
      expect(invoices.map((row) => row.reference)).toEqual(['1001', '1001-2']);
    }
  });

  // A journal of Ann's between two new accounts, seen by everyone.
  async function sharedJournal(): Promise<{ journal: number; lines: number[]; accounts: number[] }> {
    const accounts = await a.insert([
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, 'E1', 'E2E Bank', 'asset')" },
      { table: 'accounts', sql: "INSERT INTO accounts (id, code, name, type) VALUES ($1, 'E2', 'E2E Sales', 'income')" },
    ]);
    const newIds = async (table: string, count: number) => {
      const ids: number[] = [];
      for (let i = 0; i < count; i++) ids.push(await a.ok<number>('new_row_id', { table }));
      return ids;
    };
    const [journal] = await newIds('transactions', 1);
    const [first, second] = await newIds('splits', 2);
    await a.ok('save_together', { writes: [
      { sql: "INSERT INTO transactions (id, kind, date, memo) VALUES ($1, 'journal', '2025-02-10', 'Shared journal')", params: [journal] },
      { sql: 'INSERT INTO splits (id, transaction_id, account_id, amount) VALUES ($1, $2, $3, 500)', params: [first, journal, accounts[0]] },
      { sql: 'INSERT INTO splits (id, transaction_id, account_id, amount) VALUES ($1, $2, $3, -500)', params: [second, journal, accounts[1]] },
    ] });
    await syncAll();
    return { journal, lines: [first, second], accounts };
  }

  test("Bob's changes in a period Ann closed meanwhile and to a line she reconciled are taken back on his computer", async () => {
    const shared = await sharedJournal();
    await server.pause();
    // Ann closes January and reconciles the shared journal's bank line.
    const [reconciliation] = await a.insert([{ table: 'reconciliations', sql: "INSERT INTO reconciliations (id, account_id, statement_date, statement_balance) VALUES ($1, $2, '2025-02-28', 500)", params: [shared.accounts[0]] }]);
    await a.ok('save_together', { writes: [
      { sql: "INSERT INTO settings (key, value) VALUES ('closing_date', '2025-01-31') ON CONFLICT (key) DO UPDATE SET value = excluded.value", params: [] },
      { sql: 'UPDATE splits SET reconciliation_id = $1 WHERE id = $2', params: [reconciliation, shared.lines[0]] },
    ] });
    // Bob, not knowing, books into January and changes the reconciled line.
    const [january] = await c.insert([{ table: 'transactions', sql: "INSERT INTO transactions (id, kind, date, memo) VALUES ($1, 'journal', '2025-01-15', 'Into January')" }]);
    await c.ok('save_together', { writes: [
      { sql: 'UPDATE splits SET amount = 700 WHERE id = $1', params: [shared.lines[0]] },
      { sql: 'UPDATE splits SET amount = -700 WHERE id = $1', params: [shared.lines[1]] },
    ] });
    await server.resume();
    await a.ok('sync_now');
    await syncAll();
    for (const computer of [a, b, c]) {
      expect(await computer.select('SELECT id FROM transactions WHERE id = $1', [january])).toEqual([]);
      expect((await computer.select('SELECT amount FROM splits WHERE id = $1', [shared.lines[0]]))[0].amount).toBe(500);
    }
    const undone = await c.select('SELECT reason FROM sync_undone ORDER BY id');
    expect(undone.length).toBeGreaterThanOrEqual(2);
    expect(JSON.stringify(undone)).toMatch(/reconciled/);
  });

  test("a bookkeeper's protected numbers and ACH settings are kept back before they go, and bank details flagged", async () => {
    const [payee] = await payees(a, 'Offline Supplies');
    const [account] = await a.select("SELECT id FROM accounts WHERE code = 'E1'");
    await c.ok('save_together', { writes: [
      { sql: "UPDATE payees SET tax_id = '98-7654321', bank_routing = '021000021' WHERE id = $1", params: [payee.id] },
      { sql: "INSERT INTO ach_settings (account_id, bank_name, bank_routing, company_id, immediate_origin, company_name) VALUES ($1, 'Bob Bank', '021000021', '1234567890', '1234567890', 'Acme')", params: [account.id] },
    ] });
    await syncAll();
    // What the others would refuse is kept back on Bob's computer before it
    // goes, and he is told; the bank details go, flagged on the others, and
    // the owner learns what was kept back.
    for (const computer of [a, c]) {
      const [seen] = await computer.select('SELECT tax_id, bank_routing FROM payees WHERE id = $1', [payee.id]);
      expect(seen).toEqual({ tax_id: null, bank_routing: '021000021' });
      expect(await computer.select('SELECT account_id FROM ach_settings')).toEqual([]);
    }
    const bobsNotes = JSON.stringify(await c.select('SELECT detail FROM sync_adjustments'));
    expect(bobsNotes).toContain(
      "You aren't an owner or admin, so your change to the tax ID of Offline Supplies was kept back; the rest was saved. The owner and admins will see a note of it.",
    );
    expect(bobsNotes).toContain("You aren't an owner or admin, so your change to the company's ACH settings was kept back. The owner and admins will see a note of it.");
    const annsNotes = JSON.stringify(await a.select('SELECT detail FROM sync_adjustments'));
    expect(annsNotes).toContain('Bob (bob@example.com) changed the bank details for Offline Supplies. Check them before the next payment.');
    expect(annsNotes).toContain("Bob (bob@example.com) isn't an owner or admin, so their change to the tax ID of Offline Supplies was kept back; the rest was applied.");
    expect(annsNotes).toContain("Bob (bob@example.com) isn't an owner or admin, so their change to the company's ACH settings was skipped.");
  });

  test('an e-mailed invitation: the key handed over by fingerprint, then "changed" after a password reset', async () => {
    const CY = { email: 'cy@example.com', password: 'cy has a long password', name: 'Cy' };
    await server.signUp(CY.email, CY.password, CY.name);
    const mailsBefore = server.mailsTo(CY.email).length;
    const invitation = await a.ok<{ code: string }>('people_invite', { email: CY.email, name: 'Cy', role: 'bookkeeper', emailCode: true });
    await expect.poll(() => server.mailsTo(CY.email).length).toBe(mailsBefore + 1);
    // The server sent the code on and kept no copy of it.
    expect(server.mailsTo(CY.email).at(-1)).not.toContain(invitation.code);
    const cy = await start(CY);
    expect(await cy.ok('people_accept', { code: invitation.code })).toMatchObject({ ready: false });
    const waiting = await a.ok<{ user_id: number; fingerprint: string; changed: boolean }[]>('people_waiting_keys');
    expect(waiting).toEqual([expect.objectContaining({ changed: false })]);
    await a.ok('people_give_key', { userId: waiting[0].user_id, fingerprint: waiting[0].fingerprint });
    expect(await a.ok('people_waiting_keys')).toEqual([]);
    await cy.ok('open_company_file', { path: await cy.ok<string>('sync_open_shared', { companyRef: REF }) });

    // Cy forgets the password and resets it on a new computer, then sets up
    // a new key pair: the company key sealed to the old one is cleared.
    const elsewhere = await startAccountInstance(server.appArgs());
    try {
      await elsewhere.ok('account_forgot_password', { email: CY.email });
      const resetCode = await server.codeMailedTo(CY.email, mailsBefore + 1);
      await elsewhere.ok('account_reset_password', { email: CY.email, resetCode, password: 'cy has a brand new one', code: null });
      // The old pair doesn't open with the new password: Cy makes a new one.
      await elsewhere.ok('account_set_up_key', { password: 'cy has a brand new one', code: null });
    } finally {
      await elsewhere.stop();
    }
    const again = await a.ok<{ user_id: number; fingerprint: string; changed: boolean }[]>('people_waiting_keys');
    expect(again).toEqual([expect.objectContaining({ user_id: waiting[0].user_id, changed: true })]);
    expect(again[0].fingerprint).not.toBe(waiting[0].fingerprint);
    expect(await a.refused('people_give_key', { userId: waiting[0].user_id, fingerprint: waiting[0].fingerprint })).toBe(
      'Their key changed since you checked it. Check the fingerprint with them again.',
    );
    computers.splice(computers.indexOf(cy), 1);
    await cy.stop();
  });

  test('made View only, Bob\'s computer pulls but never posts, and his books are read-only', async () => {
    const people = await a.ok<{ members: { user_id: number; email: string }[] }>('server_request', { method: 'GET', path: `/api/sync/${REF}/people`, body: null });
    const bob = people.members.find((member) => member.email === BOB.email)!;
    await a.ok('server_request', { method: 'PATCH', path: `/api/sync/${REF}/people/${bob.user_id}`, body: { role: 'view_only' } });
    const bobsSets = async () => {
      const token = await signedInToken(ANN);
      let after = 0;
      let count = 0;
      const device = await c.device();
      for (;;) {
        const page = await server.request('GET', `/api/sync/${REF}/changes?after=${after}`, undefined, token);
        const sets = (page.body?.sets ?? []) as { seq: number; device: number }[];
        count += sets.filter((set) => set.device === device).length;
        if (sets.length === 0) return count;
        after = sets[sets.length - 1].seq;
      }
    };
    const bobsBefore = await bobsSets();
    // Roles are kept for a minute; signing in again forgets them.
    await c.ok('account_sign_in', { email: BOB.email, password: BOB.password });
    expect(await c.ok<SyncStatus>('sync_now')).toMatchObject({ role: 'view_only', state: 'up_to_date', waiting: 0 });
    await a.insert([{ table: 'payees', sql: 'INSERT INTO payees (id, name) VALUES ($1, $2)', params: ['Seen by Bob'] }]);
    await a.ok('sync_now');
    await c.ok('sync_now');
    expect((await payees(c, 'Seen by Bob')).length).toBe(1);
    const refusal = await c.refused('save_together', { writes: [{ sql: "INSERT INTO payees (id, name) VALUES (1, 'Nope')", params: [] }] });
    expect(String(refusal)).toMatch(/View only/);
    expect(await bobsSets()).toBe(bobsBefore);
  });

  test("a set in the server's store that nobody can open is skipped with a note on every computer, and the rest still applies", async () => {
    const token = await signedInToken(ANN);
    const registered = await server.request('POST', `/api/sync/${REF}/devices`, {}, token);
    expect(registered.status).toBe(200);
    const head = Number((await a.select('SELECT last_seq FROM sync_state'))[0].last_seq);
    const damaged = await server.request('POST', `/api/sync/${REF}/changes`, {
      device: registered.body?.device, after: head, sets: [{ client_id: 'o1', body: Buffer.alloc(120, 7).toString('base64') }],
    }, token);
    expect(damaged.status, JSON.stringify(damaged.body)).toBe(200);
    const damagedSeq = Number(damaged.body?.head);
    await a.insert([{ table: 'payees', sql: 'INSERT INTO payees (id, name) VALUES ($1, $2)', params: ['Behind the damage'] }]);
    await syncAll();
    for (const computer of [a, b, c]) {
      const [note] = await computer.select('SELECT detail FROM sync_adjustments WHERE seq = $1', [damagedSeq]);
      expect(String(note?.detail)).toMatch(
        /^A change from Ann \(ann@example\.com\), sent \d{4}-\d{2}-\d{2} \d{2}:\d{2} UTC, was skipped: it didn't open with this company's sync key\.$/,
      );
    }
    expect((await payees(b, 'Behind the damage')).length).toBe(1);
  });

  async function signedInToken(account: typeof ANN): Promise<string> {
    const { loginKey } = await import('./accountServerProcess');
    const answer = await server.request('POST', '/api/auth/login', { email: account.email, password: loginKey(account.email, account.password) });
    expect(answer.status).toBe(200);
    return String(answer.body?.token);
  }
});
