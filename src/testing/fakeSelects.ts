// A stand-in company database for unit tests of data functions: the fake back
// end answers current_company and each plugin:sql|select by the first table
// entry whose pattern the query matches. The SQL itself is tested against a
// real company file by the end-to-end tests.
import { fakeBackEnd, TEST_COMPANY, type CommandHandler, type FakeBackEnd } from './fakeBackEnd';

export type SelectAnswer = unknown[] | ((values: unknown[]) => unknown[]);

export function fakeSelects(selects: [RegExp, SelectAnswer][], handlers: Record<string, CommandHandler> = {}): FakeBackEnd {
  return fakeBackEnd({
    current_company: () => TEST_COMPANY,
    'plugin:sql|select': ({ query, values }) => {
      const found = selects.find(([pattern]) => pattern.test(String(query)));
      if (!found) throw `No rows set up for: ${String(query)}`;
      const answer = found[1];
      return typeof answer === 'function' ? answer((values as unknown[]) ?? []) : answer;
    },
    ...handlers,
  });
}
