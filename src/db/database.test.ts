import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { closeEvents } from '../shell/events';
import { fakeBackEnd, TEST_COMPANY } from '../testing/fakeBackEnd';
import {
  DEFAULT_READ_ONLY_MESSAGE,
  getDatabase,
  newRowId,
  resetDatabaseForTests,
  SAVED_ID,
  saveTogether,
} from './database';
import { VIEW_ONLY_WRITE_MESSAGE, watchViewOnlyRole } from './syncStatus';

beforeEach(() => {
  resetDatabaseForTests();
});
afterEach(() => {
  closeEvents();
  vi.useRealTimers();
});

describe('getDatabase', () => {
  it('asks for the open company once for concurrent callers and shares one handle', async () => {
    const back = fakeBackEnd({ current_company: () => TEST_COMPANY, 'plugin:sql|select': () => [{ n: 1 }] });
    const [a, b] = await Promise.all([getDatabase(), getDatabase()]);
    expect(a).toBe(b);
    expect(back.callsOf('current_company')).toHaveLength(1);
    await expect(a.select('SELECT $1 AS n', [1])).resolves.toEqual([{ n: 1 }]);
    expect(back.callsOf('plugin:sql|select')[0]).toEqual({ db: TEST_COMPANY.url, query: 'SELECT $1 AS n', values: [1] });
  });

  it('keeps no handle after a failed first attempt, so the next call asks again', async () => {
    let open = false;
    const back = fakeBackEnd({
      current_company: () => {
        if (!open) throw 'No company file is open.';
        return TEST_COMPANY;
      },
    });
    await expect(getDatabase()).rejects.toBe('No company file is open.');
    open = true;
    await expect(getDatabase()).resolves.toBeTruthy();
    expect(back.callsOf('current_company')).toHaveLength(2);
  });
});

describe('the execute wrapper', () => {
  it('asks for one sync, 500 ms after the last of a burst of writes, and none after a failed one', async () => {
    vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
    let fail = false;
    const back = fakeBackEnd({
      current_company: () => TEST_COMPANY,
      'plugin:sql|execute': () => {
        if (fail) throw 'UNIQUE constraint failed: payees.name';
        return [1, 7];
      },
      sync_soon: () => null,
    });
    const db = await getDatabase();
    await expect(db.execute('INSERT INTO payees (name) VALUES ($1)', ['A'])).resolves.toEqual({ rowsAffected: 1, lastInsertId: 7 });
    vi.advanceTimersByTime(100);
    await db.execute('UPDATE payees SET name = $1', ['B']);
    vi.advanceTimersByTime(100);
    await db.execute('UPDATE payees SET name = $1', ['C']);
    vi.advanceTimersByTime(499);
    expect(back.callsOf('sync_soon')).toHaveLength(0);
    vi.advanceTimersByTime(1);
    await vi.waitFor(() => expect(back.callsOf('sync_soon')).toHaveLength(1));

    fail = true;
    await expect(db.execute('INSERT INTO payees (name) VALUES ($1)', ['A'])).rejects.toBe('UNIQUE constraint failed: payees.name');
    vi.advanceTimersByTime(1000);
    await Promise.resolve();
    expect(back.callsOf('sync_soon')).toHaveLength(1);
  });

  it('turns a read-only write failure into the reason, and leaves reads and other failures alone', async () => {
    fakeBackEnd({
      current_company: () => TEST_COMPANY,
      'plugin:sql|execute': () => {
        throw 'attempt to write a readonly database';
      },
      'plugin:sql|select': () => {
        throw 'attempt to write a READONLY database';
      },
      new_row_id: () => {
        throw 'attempt to write a readonly database';
      },
    });
    const db = await getDatabase();
    await expect(db.execute('DELETE FROM payees')).rejects.toThrow(DEFAULT_READ_ONLY_MESSAGE);
    await expect(db.select('SELECT 1')).rejects.toBe('attempt to write a READONLY database');
    await expect(newRowId('payees')).rejects.toThrow(DEFAULT_READ_ONLY_MESSAGE);
  });

  it('says the role is View only once the sync status reported it', async () => {
    history.replaceState(null, '', '/#token=t0k');
    const back = fakeBackEnd({
      current_company: () => TEST_COMPANY,
      'plugin:sql|execute': () => {
        throw 'attempt to write a readonly database';
      },
    });
    watchViewOnlyRole();
    // Give the event stream a moment to connect before the status arrives.
    await new Promise((done) => setTimeout(done, 10));
    back.emit('sync-status', { shared: true, role: 'view_only' });
    const db = await getDatabase();
    await vi.waitFor(() => expect(db.execute('DELETE FROM payees')).rejects.toThrow(VIEW_ONLY_WRITE_MESSAGE));
  });
});

describe('saveTogether and newRowId', () => {
  it('answers [] for no writes without asking the back end, even with no company open', async () => {
    const back = fakeBackEnd({});
    await expect(saveTogether([])).resolves.toEqual([]);
    expect(back.calls).toHaveLength(0);
  });

  it('sends each write with its parameters (an empty list when left out) and the saved-id marker as is', async () => {
    const back = fakeBackEnd({
      save_together: (args) => (args.writes as unknown[]).map(() => ({ rowsAffected: 1, lastInsertId: 0 })),
      new_row_id: (args) => (args.table === 'payees' ? 4398046511105 : 0),
    });
    await saveTogether([{ sql: 'DELETE FROM settings' }, { sql: 'INSERT INTO notes VALUES ($1, $2)', params: [SAVED_ID, 'x'] }]);
    expect(back.callsOf('save_together')[0]).toEqual({
      writes: [
        { sql: 'DELETE FROM settings', params: [] },
        { sql: 'INSERT INTO notes VALUES ($1, $2)', params: [{ savedId: true }, 'x'] },
      ],
    });
    await expect(newRowId('payees')).resolves.toBe(4398046511105);
  });

  it('passes other failures through unchanged', async () => {
    fakeBackEnd({ save_together: () => { throw 'FOREIGN KEY constraint failed'; } });
    await expect(saveTogether([{ sql: 'DELETE FROM accounts' }])).rejects.toBe('FOREIGN KEY constraint failed');
  });
});
