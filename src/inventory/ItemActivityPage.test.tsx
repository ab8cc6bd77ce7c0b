import { fireEvent, render, screen, waitFor } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it } from 'vitest';
import { resetDatabaseForTests } from '../db/database';
import { fakeSelects } from '../testing/fakeSelects';
import { ItemActivityPage } from './StockReports';

// One move per day, each +1 at 5.00, all in the period.
const moveRow = (n: number) => ({
  i: n + 1, d: `2026-01-${String(1 + (n % 28)).padStart(2, '0')}`, k: 'adjust', t: 'adjustment', q: 1, v: 500, r: 'Found', p: null, f: null, o: 0, n: n + 1,
});

describe('item activity beyond its first rows (stand-in back end)', () => {
  beforeEach(() => resetDatabaseForTests());
  afterEach(() => resetDatabaseForTests());

  it('says so when showing more fails, and clears the sentence once it works', async () => {
    let pages = 0;
    fakeSelects([
      [/AS bq/, [{ bq: 0, bv: 0, bn: 0, aq: 310, av: 155000, an: 310 }]],
      [/AS o, m\.id AS n/, (values) => {
        pages += 1;
        if (pages === 2) throw 'database is locked';
        const after = Number(values[6]);
        const first = after < 0 ? 0 : after;
        return Array.from({ length: Math.min(Number(values[7]), 310 - first) }, (_, k) => moveRow(first + k));
      }],
      [/FROM products/, [{ id: 1, name: 'Birdhouse', kind: 'product', is_active: 1 }]],
    ]);
    render(<ItemActivityPage productId={1} onProduct={() => undefined} onOpenTransaction={() => undefined} />);
    fireEvent.click(await screen.findByRole('button', { name: 'Show 10 more' }));
    expect((await screen.findByRole('alert')).textContent).toBe("Couldn't show more: database is locked");

    // The button goes once the last rows are in (the totals show 310 from
    // the start, so that figure alone says nothing of the rows).
    fireEvent.click(screen.getByRole('button', { name: 'Show 10 more' }));
    await waitFor(() => expect(screen.queryByRole('button', { name: /Show \d+ more/ })).toBeNull());
    expect(screen.getAllByRole('row').length).toBeGreaterThan(310);
    expect(screen.queryByRole('alert')).toBeNull();
  });
});
