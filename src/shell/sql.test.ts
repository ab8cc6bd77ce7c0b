import { describe, expect, it } from 'vitest';
import { commandOf, jsonResponse, stubFetch } from '../testing/fetchStub';
import { Database, MADE_WAY_TEXT } from './sql';

const URL = 'sqlite:/home/pat/Books.wendrosil';

describe('Database, against a stubbed SQL plugin', () => {
  it('selects on its registered url with positional values', async () => {
    const rows = [{ id: 3, name: 'Cash' }];
    const fetch = stubFetch(() => jsonResponse(200, rows));
    const db = new Database(URL);

    await expect(db.select('SELECT id, name FROM accounts WHERE id = $1', [3])).resolves.toEqual(rows);
    await db.select('SELECT 1');

    const [url, init] = fetch.mock.calls[0];
    expect(commandOf(url)).toBe('plugin:sql|select');
    expect(JSON.parse(String(init.body))).toEqual({ db: URL, query: 'SELECT id, name FROM accounts WHERE id = $1', values: [3] });
    expect(JSON.parse(String(fetch.mock.calls[1][1].body)).values).toEqual([]);
  });

  it('answers a write as rows affected and last insert id', async () => {
    const fetch = stubFetch(() => jsonResponse(200, [1, 281474976710657]));
    const db = new Database(URL);

    await expect(db.execute('INSERT INTO payees (name) VALUES ($1)', ['Acme'])).resolves.toEqual({
      rowsAffected: 1,
      lastInsertId: 281474976710657,
    });
    const [url, init] = fetch.mock.calls[0];
    expect(commandOf(url)).toBe('plugin:sql|execute');
    expect(JSON.parse(String(init.body))).toEqual({ db: URL, query: 'INSERT INTO payees (name) VALUES ($1)', values: ['Acme'] });
  });

  it.each([
    ['a refused write', jsonResponse(400, 'attempt to write a readonly database'), 'attempt to write a readonly database'],
    ['an answer that is not the pair', jsonResponse(200, { rows: 1 }), "Couldn't read the back end's answer to plugin:sql|execute."],
  ])('fails with plain text on %s', async (_case, response, text) => {
    stubFetch(() => response);
    await expect(new Database(URL).execute('DELETE FROM payees')).rejects.toBe(text);
  });

  it('reads again when its read made way for a save, and gives up only after several tries', async () => {
    // Only this test's own reads are counted: in the shared test run, work a
    // file before left pending may call the stub too.
    const queryOf = (init?: RequestInit): unknown => JSON.parse(String(init?.body ?? '{}')).query;
    const readsOf = (fetch: ReturnType<typeof stubFetch>, query: string) =>
      fetch.mock.calls.filter(([, init]) => queryOf(init) === query).length;
    let refusals = 2;
    const fetch = stubFetch((_url, init) =>
      queryOf(init) === 'SELECT count(*) AS n FROM splits' && refusals-- > 0 ? jsonResponse(400, MADE_WAY_TEXT) : jsonResponse(200, [{ n: 1 }]),
    );
    await expect(new Database(URL).select('SELECT count(*) AS n FROM splits')).resolves.toEqual([{ n: 1 }]);
    expect(readsOf(fetch, 'SELECT count(*) AS n FROM splits')).toBe(3);

    const always = stubFetch(() => jsonResponse(400, MADE_WAY_TEXT));
    await expect(new Database(URL).select('SELECT 1')).rejects.toBe(MADE_WAY_TEXT);
    expect(readsOf(always, 'SELECT 1')).toBe(5);

    const other = stubFetch(() => jsonResponse(400, 'no such table: splitz'));
    await expect(new Database(URL).select('SELECT * FROM splitz')).rejects.toBe('no such table: splitz');
    expect(readsOf(other, 'SELECT * FROM splitz')).toBe(1);
  });
});
