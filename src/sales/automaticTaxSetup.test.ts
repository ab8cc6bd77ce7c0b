import { describe, expect, test } from 'vitest';
import { codeAskedFor } from '../account';
import { AUTO_ACCOUNT_TEXT, AUTO_ADDRESS_TEXT, AUTO_STATES_TEXT, automaticTaxProblem } from './automaticTaxSetup';
import type { TaxRate } from './salesTax';
import { rateAfterSetUp } from './TaxRateSelect';

const address = '123 Main St\nRichmond, VA 23220';

describe('the automatic sales tax set-up', () => {
  test.each([
    [{ address: 'Richmond VA 23220', states: 'VA', accountId: 7 }, AUTO_ADDRESS_TEXT],
    [{ address, states: 'VA', accountId: null }, AUTO_ACCOUNT_TEXT],
    [{ address, states: 'ZZ, 12', accountId: 7 }, AUTO_STATES_TEXT],
    [{ address, states: 'va tx', accountId: 7 }, null],
  ])('%o gives %s', (setup, problem) => {
    expect(automaticTaxProblem({ ...setup, useByDefault: true })).toBe(problem);
  });

  const rate = (id: number, is_auto: number, is_active = 1) => ({ id, name: `r${id}`, rate_ppm: 0, account_id: 7, is_active, is_auto }) as TaxRate;
  test.each([
    ['the active automatic rate first', [rate(1, 0), rate(2, 1)], 1, 2],
    ['an inactive automatic rate is passed over for the default', [rate(1, 0), rate(2, 1, 0), rate(3, 0)], 1, 1],
    ['without a usable default, the last active manual rate', [rate(1, 0), rate(3, 0), rate(4, 0, 0)], 4, 3],
    ['no rates, no rate', [], null, null],
  ])('after a set-up: %s', (_, rates, defaultRateId, chosen) => {
    expect(rateAfterSetUp(rates, defaultRateId)).toBe(chosen);
  });
});

test('a sign-in refusal names the code it asks for', () => {
  expect(codeAskedFor('[code] Enter your code.')).toEqual({ step: 'code', message: 'Enter your code.' });
  expect(codeAskedFor('[email-code] Check your email.')).toEqual({ step: 'email-code', message: 'Check your email.' });
  expect(codeAskedFor("That email and password don't match.")).toEqual({ step: null, message: "That email and password don't match." });
});
