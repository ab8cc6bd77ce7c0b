import { act, renderHook } from '@testing-library/react';
import { afterEach, beforeEach, describe, expect, it, vi } from 'vitest';
import { fakeBackEnd, type FakeBackEnd } from '../testing/fakeBackEnd';
import type { TaxQuestion, TaxRequestBody } from './autoTax';
import {
  LOOKUP_PAUSE_MS,
  NOT_TURNED_ON_TEXT,
  SIGN_IN_TO_LOOK_UP_TEXT,
  STILL_LOOKING_UP_TEXT,
  useAutomaticTax,
  type AutomaticTaxInput,
} from './useAutomaticTax';

const VA = { line1: '123 Main St', city: 'Richmond', state: 'VA', zip: '23220' };
const TX = { line1: '500 Commerce St', city: 'Austin', state: 'TX', zip: '78701' };

function question(amounts: number[], ref = 'ref-1'): TaxQuestion {
  const body: TaxRequestBody = {
    company: { ref, name: 'Acme' },
    date: '2025-05-14',
    origin: VA,
    destination: TX,
    lines: amounts.map((amount_cents, index) => ({ index, amount_cents, tic: 0 })),
  };
  return { assumedPickup: false, body, key: JSON.stringify(body) };
}

const input = (q: TaxQuestion, more: Partial<AutomaticTaxInput> = {}): AutomaticTaxInput => ({
  isAuto: true,
  ready: true,
  question: q,
  lineCount: 2,
  saved: null,
  estimate: false,
  ...more,
});

let back: FakeBackEnd;
let signedIn: boolean;

beforeEach(() => {
  vi.useFakeTimers({ toFake: ['setTimeout', 'clearTimeout'] });
  signedIn = true;
  back = fakeBackEnd({
    account_status: () => ({ signed_in: signedIn, server_url: 'https://127.0.0.1', email: 'ann@example.com', name: null }),
    server_request: (args) => {
      const body = args.body as TaxRequestBody;
      return { state: 'TX', lines: body.lines.map((line) => ({ index: line.index, rate_ppm: 82_500 })) };
    },
  });
});
afterEach(() => {
  vi.useRealTimers();
});

// Waits for the check to pass while answers arrive (the fake timers move on
// between tries).
const waitFor = (check: () => void) => act(() => vi.waitFor(check));

async function settleLookup() {
  await act(async () => {
    vi.advanceTimersByTime(LOOKUP_PAUSE_MS);
  });
}

describe('useAutomaticTax', () => {
  it('asks once per burst of edits, for the last question, and none for a memo-only edit', async () => {
    const { result, rerender } = renderHook((props: AutomaticTaxInput) => useAutomaticTax(props), {
      initialProps: input(question([1000])),
    });
    expect(result.current.problem).toBe(STILL_LOOKING_UP_TEXT);
    for (const amounts of [[1500], [1999], [1999, 500]]) {
      act(() => vi.advanceTimersByTime(200));
      rerender(input(question(amounts)));
    }
    await settleLookup();
    await waitFor(() => expect(result.current.lookup.status).toBe('ok'));
    expect(back.callsOf('server_request')).toEqual([
      { method: 'POST', path: '/api/tax/calculate', body: question([1999, 500]).body },
    ]);
    expect(result.current.rates).toEqual([82_500, 82_500]);
    expect(result.current.problem).toBeNull();

    // The memo changed: a new question object with the same content asks nothing.
    rerender(input(question([1999, 500])));
    await settleLookup();
    expect(back.callsOf('server_request')).toHaveLength(1);
    expect(result.current.rates).toEqual([82_500, 82_500]);
  });

  it('drops an answer to a question the document no longer asks', async () => {
    let answerFirst: (value: unknown) => void = () => undefined;
    back.handlers.server_request = (args) => {
      const body = args.body as TaxRequestBody;
      if (body.lines[0].amount_cents === 1000) return new Promise((done) => (answerFirst = done));
      return { state: 'TX', lines: [{ index: 0, rate_ppm: 60_000 }] };
    };
    const { result, rerender } = renderHook((props: AutomaticTaxInput) => useAutomaticTax(props), {
      initialProps: input(question([1000])),
    });
    await settleLookup();
    await waitFor(() => expect(back.callsOf('server_request')).toHaveLength(1));
    rerender(input(question([2000])));
    await settleLookup();
    await waitFor(() => expect(result.current.rates).toEqual([60_000, undefined]));
    await act(async () => answerFirst({ state: 'TX', lines: [{ index: 0, rate_ppm: 1 }] }));
    expect(result.current.rates).toEqual([60_000, undefined]);
  });

  it('says why it could not look the tax up, without asking the server', async () => {
    signedIn = false;
    const { result, rerender } = renderHook((props: AutomaticTaxInput) => useAutomaticTax(props), {
      initialProps: input(question([1000]), { estimate: true }),
    });
    await settleLookup();
    await waitFor(() => expect(result.current.lookup.status).toBe('error'));
    expect(result.current.lookup).toMatchObject({ message: SIGN_IN_TO_LOOK_UP_TEXT, signedOut: true });
    expect(result.current.problem).toBe(SIGN_IN_TO_LOOK_UP_TEXT);
    expect(result.current.estimateSavesUntaxed).toBe(true);

    rerender(input(question([1000], '')));
    await settleLookup();
    await waitFor(() => expect(result.current.problem).toBe(NOT_TURNED_ON_TEXT));
    expect(back.callsOf('server_request')).toHaveLength(0);
  });

  it('passes the server refusal on as the problem', async () => {
    back.handlers.server_request = () => {
      throw 'The Wendrosil server had a problem (500). Try again in a minute.';
    };
    const { result } = renderHook(() => useAutomaticTax(input(question([1000]))));
    await settleLookup();
    await waitFor(() =>
      expect(result.current.lookup).toMatchObject({ status: 'error', signedOut: false }),
    );
    expect(result.current.problem).toBe('The Wendrosil server had a problem (500). Try again in a minute.');
    expect(result.current.estimateSavesUntaxed).toBe(false);
  });

  it('keeps a saved tax until something the question holds changes', async () => {
    const saved = { state: 'TX', tax: 165 };
    const { result, rerender } = renderHook((props: AutomaticTaxInput) => useAutomaticTax(props), {
      initialProps: input(question([1999]), { saved }),
    });
    await settleLookup();
    expect(result.current).toMatchObject({ keepSaved: true, problem: null, rates: null });
    rerender(input(question([1999]), { saved }));
    await settleLookup();
    expect(back.callsOf('server_request')).toHaveLength(0);

    rerender(input(question([2999]), { saved }));
    expect(result.current.keepSaved).toBe(false);
    await settleLookup();
    await waitFor(() => expect(result.current.rates).toEqual([82_500, undefined]));
    expect(back.callsOf('server_request')).toHaveLength(1);
  });

  it('asks nothing where the company does not collect, or before the form is ready', async () => {
    const notCollected: TaxQuestion = { notCollectedIn: 'TX', assumedPickup: false };
    const { result, rerender } = renderHook((props: AutomaticTaxInput) => useAutomaticTax(props), {
      initialProps: input(notCollected, { lineCount: 3 }),
    });
    expect(result.current).toMatchObject({ rates: [0, 0, 0], problem: null });
    rerender(input(question([1000]), { ready: false }));
    rerender(input(question([1000]), { isAuto: false }));
    await settleLookup();
    expect(result.current.problem).toBeNull();
    expect(back.calls).toHaveLength(0);
  });
});
