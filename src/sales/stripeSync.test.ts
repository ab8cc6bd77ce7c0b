import { expect, test } from 'vitest';
import { stripeSyncText, syncedWhen } from './stripeSync';

test('a sync says what it left to review, what it recorded and what failed', () => {
  const run = (added: number, recorded: number, handled: number, failure: string | null = null) => ({ added, recorded, handled, failure });
  expect(stripeSyncText(run(0, 0, 0))).toBe('No new transactions.');
  expect(stripeSyncText(run(3, 1, 2))).toBe('Downloaded 1 new transaction to review. Recorded 1 from Stripe.');
  expect(stripeSyncText(run(5, 0, 0))).toBe('Downloaded 5 new transactions to review.');
  expect(stripeSyncText(run(3, 1, 2, 'The books are closed through 01/01/2025.'))).toBe(
    'Downloaded 1 new transaction to review. Recorded 1 from Stripe. Stripe: The books are closed through 01/01/2025.',
  );
  expect(stripeSyncText(null, 'Sign in to your Wendrosil account first.')).toBe('No new transactions. Stripe: Sign in to your Wendrosil account first.');
});

test('the last sync is today with its time, another day with its date, or never', () => {
  const now = new Date('2025-05-14T18:00:00Z');
  const at = new Date('2025-05-14T15:07:00Z');
  const time = `${at.getHours() % 12 || 12}:07 ${at.getHours() < 12 ? 'AM' : 'PM'}`;
  expect(syncedWhen('2025-05-14T15:07:00Z', now)).toBe(`today ${time}`);
  expect(syncedWhen('2025-05-13T15:07:00Z', now)).toBe(`05/13/2025 ${time}`);
  expect(syncedWhen(null, now)).toBe('never');
  expect(syncedWhen('not a date', now)).toBe('never');
});
