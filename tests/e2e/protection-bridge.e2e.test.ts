import { execFileSync } from 'node:child_process';
import { createHash } from 'node:crypto';
import { existsSync, readFileSync } from 'node:fs';
import { afterAll, beforeAll, describe, expect, test } from 'vitest';
import { bridgeCalls, freshHome, startApp, type RunningApp } from './harness';
import { MISSING_BUS, onBus, startKeyringBus, type KeyringBus } from './keyringBus';

// A company's protection through the bridge, as the protection screens call
// it: switching it on, the stored values, locking and unlocking, encrypting
// the file, a new password, and the program started again with and without a
// system keyring.

const PASSWORD = 'correct horse battery';
const NEW_PASSWORD = 'a different one, 10+';
const LOCKED_TEXT = 'Sensitive information is locked on this computer. Unlock it first (the banner at the top).';
const WRONG_SECRET = "That password or recovery key doesn't unlock this company file.";
const PASSWORD_AND_RECOVERY = [
  { kind: 'password', label: null },
  { kind: 'recovery', label: null },
];

interface CompanyInfo {
  url: string;
  path: string;
  name: string;
}

interface Locked {
  path: string;
  name: string;
  holders: { kind: string; label: string | null }[];
  shared: boolean;
  ask_each_time: boolean;
}

// One lock-box slot of an encrypted file's header (0 or 1): its generation
// and the kinds of its holders; null when the slot is empty.
function headerSlot(path: string, slot: 0 | 1): { generation: number; kinds: string[] } | null {
  const start = slot === 0 ? 64 : 2080;
  const bytes = readFileSync(path).subarray(start, start + 2016);
  const end = bytes.indexOf(10);
  if (end <= 0) return null;
  const parsed = JSON.parse(bytes.subarray(0, end).toString('utf8')) as {
    generation: number;
    unlock: { holders: { kind: string }[] };
  };
  return { generation: parsed.generation, kinds: parsed.unlock.holders.map((h) => h.kind) };
}

// Checks an encrypted company file's first 4096 bytes byte by byte: the first
// line, zeros to offset 64, slot 0 as compact JSON with its fields in order, a
// line feed, the SHA-256 of the JSON in lower-case hex and zeros to the slot's
// end, and slot 1 all zeros; the database follows in whole pages.
function expectFreshHeader(path: string, holders: string[]): void {
  const file = readFileSync(path);
  expect(file.length % 4096).toBe(0);
  expect(file.subarray(0, 23).toString('latin1')).toBe('Wendrosil company file\n');
  expect(file.subarray(23, 64).every((b) => b === 0)).toBe(true);
  const slot = file.subarray(64, 2080);
  const end = slot.indexOf(10);
  const text = slot.subarray(0, end).toString('utf8');
  expect(slot.subarray(end + 1, end + 65).toString('latin1')).toBe(createHash('sha256').update(text).digest('hex'));
  expect(slot.subarray(end + 65).every((b) => b === 0)).toBe(true);
  expect(file.subarray(2080, 4096).every((b) => b === 0)).toBe(true);

  const parsed = JSON.parse(text);
  expect(JSON.stringify(parsed)).toBe(text);
  expect(Object.keys(parsed)).toEqual(['generation', 'unlock']);
  expect(parsed.generation).toBe(1);
  expect(Object.keys(parsed.unlock)).toEqual(['key_id', 'check', 'holders']);
  expect(parsed.unlock.key_id).toMatch(/^[A-Za-z0-9]{1,16}$/);
  expect(parsed.unlock.check).toMatch(/^[A-Za-z0-9+/]{83}=$/);
  expect(parsed.unlock.holders.map((h: { kind: string }) => h.kind)).toEqual(holders);
  for (const holder of parsed.unlock.holders) {
    expect(Object.keys(holder)).toEqual(['kind', 'label', 'salt', 'wrapped']);
    expect(holder.label).toBeNull();
    expect(holder.salt).toMatch(/^[A-Za-z0-9+/]{22}==$/);
    expect(holder.wrapped).toMatch(/^[A-Za-z0-9+/]{96}$/);
  }
}

// The answer of the sqlite3 command-line shell reading the file.
function sqliteShellSays(path: string): string {
  try {
    return execFileSync('sqlite3', [path, 'SELECT COUNT(*) FROM payees'], { encoding: 'utf8', stdio: 'pipe' });
  } catch (e) {
    return String((e as { stderr?: string }).stderr ?? e);
  }
}

// The program on a home that outlives its restarts, with the system keyring
// (or the missing one) given by `bus`.
function programOn(bus: () => string) {
  const home = freshHome();
  const running = { app: undefined as unknown as RunningApp };
  const calls = bridgeCalls(() => running.app);
  const start = async () => {
    running.app = await onBus(bus(), () => startApp([], home));
  };
  const restart = async () => {
    await running.app.stop({ keepHome: true });
    await start();
  };
  const company = () => calls.ok<CompanyInfo>('current_company');
  const select = async (query: string) =>
    calls.ok<Record<string, unknown>[]>('plugin:sql|select', { db: (await company()).url, query, values: [] });
  return { home, running, ...calls, start, restart, company, select };
}

describe('protection through the bridge, with no system keyring', () => {
  const p = programOn(() => MISSING_BUS);
  const { ok, refused, select } = p;
  let path = '';
  let recoveryKey = '';

  beforeAll(async () => {
    await p.start();
    path = (await p.company()).path;
  }, 60_000);
  afterAll(async () => {
    await p.running.app?.stop();
  });

  test('protecting a company protects its stored SSNs, tax ids and account numbers', async () => {
    const vendor = await ok<number>('new_row_id', { table: 'payees' });
    const staff = await ok<number>('new_row_id', { table: 'payees' });
    await ok('save_together', {
      writes: [
        { sql: "INSERT INTO payees (id, name, is_vendor, tax_id, bank_account) VALUES ($1, 'Vern Supply', 1, '123-45-6789', '000123456789')", params: [vendor] },
        { sql: "INSERT INTO payees (id, name, is_employee) VALUES ($1, 'Eve Staff', 1)", params: [staff] },
        { sql: "INSERT INTO employees (payee_id, ssn) VALUES ($1, '987-65-4321')", params: [staff] },
      ],
    });
    expect(await ok('secure_status')).toEqual({
      enabled: false, unlocked: false, holders: [], plain: 3, file_encrypted: false, ask_each_time: false,
    });

    expect(await refused('secure_enable', { kind: 'password', password: '123456789' })).toBe('Use a password of at least 10 characters.');
    expect(await select('SELECT COUNT(*) AS n FROM key_holders')).toEqual([{ n: 0 }]);
    const enabled = await ok<{ recovery_key: string; encrypted: number }>('secure_enable', { kind: 'password', password: PASSWORD });
    expect(enabled.encrypted).toBe(3);
    expect(enabled.recovery_key).toMatch(/^([A-HJ-NP-Z2-9]{4}-){7}[A-HJ-NP-Z2-9]{4}$/);
    recoveryKey = enabled.recovery_key;

    const [stored] = await select(`SELECT p.tax_id, p.bank_account, e.ssn FROM payees p, employees e WHERE p.id = ${vendor} AND e.payee_id = ${staff}`);
    expect(stored.tax_id).toMatch(/^enc1:[A-Za-z0-9+/]+=*:6789$/);
    expect(stored.bank_account).toMatch(/^enc1:[A-Za-z0-9+/]+=*:6789$/);
    expect(stored.ssn).toMatch(/^enc1:[A-Za-z0-9+/]+=*:4321$/);
    expect(await ok('secure_decrypt', { values: [stored.tax_id, stored.ssn, null] })).toEqual(['123-45-6789', '987-65-4321', null]);
    expect(await ok('secure_status')).toEqual({
      enabled: true, unlocked: true, holders: PASSWORD_AND_RECOVERY, plain: 0, file_encrypted: false, ask_each_time: false,
    });
    expect(await refused('secure_enable', { kind: 'password', password: PASSWORD })).toBe('This company file is already protected.');
  });

  test('locked, a plain company stays open with its values locked; the recovery key unlocks it however it is typed', async () => {
    const [{ tax_id: taxId }] = await select("SELECT tax_id FROM payees WHERE name = 'Vern Supply'");
    expect(await ok('secure_lock')).toBeNull();
    expect((await p.company()).path).toBe(path);
    expect((await ok<{ unlocked: boolean }>('secure_status')).unlocked).toBe(false);
    expect(await refused('secure_encrypt', { values: ['555-12-3456'] })).toBe(LOCKED_TEXT);
    expect(await ok('secure_decrypt', { values: [taxId] })).toEqual([taxId]);

    expect(await refused('secure_unlock', { secret: 'not the password' })).toBe(WRONG_SECRET);
    expect(await ok('secure_unlock', { secret: recoveryKey.toLowerCase().replace(/-/g, '') })).toBeNull();
    expect(await ok('secure_decrypt', { values: [taxId] })).toEqual(['123-45-6789']);
    const [sealed] = await ok<string[]>('secure_encrypt', { values: ['555-12-3456'] });
    expect(sealed).toMatch(/^enc1:.+:3456$/);
  });

  test('encrypted, the file is locked at the next start and opens with its password', async () => {
    await ok('encrypt_company_file');
    expectFreshHeader(path, ['password', 'recovery']);
    expect(sqliteShellSays(path)).toContain('file is not a database');
    for (const leftover of ['.plain', '.encrypting', '.encrypting-journal']) expect(existsSync(path + leftover)).toBe(false);
    const backups = await ok<{ path: string; file_name: string }[]>('list_backups');
    const before = backups.filter((b) => b.file_name.includes('before encryption'));
    expect(before).toHaveLength(1);
    expectFreshHeader(before[0].path, ['password', 'recovery']);
    expect(sqliteShellSays(before[0].path)).toContain('file is not a database');
    expect((await ok<{ file_encrypted: boolean }>('secure_status')).file_encrypted).toBe(true);

    await p.restart();
    expect(await refused('current_company')).toBe('No company file is open.');
    const locked = await ok<Locked>('locked_company');
    expect(locked).toEqual({ path, name: locked.name, holders: PASSWORD_AND_RECOVERY, shared: false, ask_each_time: false });
    const opening = await refused<string>('open_company_file', { path });
    expect(opening.startsWith('[locked] ')).toBe(true);
    expect(JSON.parse(opening.slice('[locked] '.length))).toEqual(locked);

    expect(await refused('unlock_company_file', { path, secret: 'not the password' })).toBe(WRONG_SECRET);
    expect(await ok('unlock_company_file', { path, secret: PASSWORD })).toBeNull();
    expect((await ok<CompanyInfo>('open_company_file', { path })).path).toBe(path);
    expect(await ok('locked_company')).toBeNull();
    expect(await ok('secure_status')).toEqual({
      enabled: true, unlocked: true, holders: PASSWORD_AND_RECOVERY, plain: 0, file_encrypted: true, ask_each_time: false,
    });
    expect(await ok('secure_decrypt', { values: [(await select("SELECT tax_id FROM payees WHERE name = 'Vern Supply'"))[0].tax_id] }))
      .toEqual(['123-45-6789']);
  });

  test('a new password takes the old one\'s place in the file; the recovery key and older backups keep working', async () => {
    const backups = await ok<{ path: string; file_name: string }[]>('list_backups');
    const older = backups.find((b) => b.file_name.includes('before encryption'));
    expect(older).toBeDefined();
    expect(headerSlot(path, 0)).toEqual({ generation: 1, kinds: ['password', 'recovery'] });
    expect(headerSlot(path, 1)).toBeNull();

    expect(await refused('secure_change_password', { secret: 'not the password', kind: 'password', password: NEW_PASSWORD })).toBe(WRONG_SECRET);
    expect(await ok('secure_change_password', { secret: recoveryKey, kind: 'password', password: NEW_PASSWORD })).toBeNull();
    // The new lock box went to slot 1, then over slot 0: no slot keeps the
    // old password.
    expect(headerSlot(path, 1)).toEqual({ generation: 2, kinds: ['recovery', 'password'] });
    expect(headerSlot(path, 0)).toEqual({ generation: 2, kinds: ['recovery', 'password'] });

    expect(await refused('unlock_company_file', { path, secret: PASSWORD })).toBe(WRONG_SECRET);
    expect(await ok('unlock_company_file', { path, secret: NEW_PASSWORD })).toBeNull();
    expect(await ok('unlock_company_file', { path, secret: recoveryKey })).toBeNull();
    // The backup made before encrypting carries the holders of its day.
    expect(await ok('unlock_company_file', { path: older!.path, secret: PASSWORD })).toBeNull();
    expect(await refused('unlock_company_file', { path: older!.path, secret: NEW_PASSWORD })).toBe(WRONG_SECRET);
  });

  test('locking an encrypted company closes it until it is unlocked', async () => {
    expect(await ok('secure_lock')).toBeNull();
    expect(await refused('current_company')).toBe('No company file is open.');
    expect((await ok<Locked>('locked_company')).path).toBe(path);
    expect((await refused<string>('open_company_file', { path })).startsWith('[locked] ')).toBe(true);
    expect(await ok('unlock_company_file', { path, secret: NEW_PASSWORD })).toBeNull();
    expect((await ok<CompanyInfo>('open_company_file', { path })).path).toBe(path);
  });
});

describe('protection through the bridge, with gnome-keyring as the system keyring', () => {
  let bus: KeyringBus;
  const p = programOn(() => bus.address);
  const { ok } = p;
  let path = '';

  beforeAll(async () => {
    bus = startKeyringBus(p.home);
    await p.start();
    path = (await p.company()).path;
  }, 60_000);
  afterAll(async () => {
    await p.running.app?.stop();
    bus?.stop();
  });

  test('an encrypted company opens by itself after a restart, and is locked at the start once it asks each time', async () => {
    await ok('secure_enable', { kind: 'password', password: PASSWORD });
    await ok('encrypt_company_file');

    await p.restart();
    expect((await p.company()).path).toBe(path);
    expect((await ok<{ unlocked: boolean }>('secure_status')).unlocked).toBe(true);

    expect(await ok('secure_ask_each_time', { on: true })).toBeNull();
    expect((await ok<{ ask_each_time: boolean }>('secure_status')).ask_each_time).toBe(true);
    await p.restart();
    expect((await ok<Locked>('locked_company')).ask_each_time).toBe(true);
    expect(await ok('unlock_company_file', { path, secret: PASSWORD, remember: true })).toBeNull();
    expect((await ok<CompanyInfo>('open_company_file', { path })).path).toBe(path);

    // Remembered again: the next start opens it without asking.
    await p.restart();
    expect((await p.company()).path).toBe(path);
    expect(await ok('secure_status')).toEqual({
      enabled: true, unlocked: true, holders: PASSWORD_AND_RECOVERY, plain: 0, file_encrypted: true, ask_each_time: false,
    });
  });
});
