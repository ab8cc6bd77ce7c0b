import { describe, expect, it } from 'vitest';
import { rankOptions } from './rankOptions';

const named = (...names: string[]) => names.map((name, id) => ({ id, name }));
const names = (list: { name: string }[]) => list.map((o) => o.name);

describe('rankOptions', () => {
  it.each([
    ['sm', ['Smith Hardware', 'Blacksmith Co', 'Anna Small'], ['Smith Hardware', 'Anna Small', 'Blacksmith Co']],
    ['  SM ', ['Blacksmith Co', 'Smith Hardware'], ['Smith Hardware', 'Blacksmith Co']],
    ['', ['b', 'a'], ['b', 'a']],
    ['zz', ['Smith'], []],
    ['co', ['Acme Co', 'Cobalt', 'Tacos'], ['Acme Co', 'Cobalt', 'Tacos']],
  ])('%j ranks %j as %j', (query, input, expected) => {
    expect(names(rankOptions(named(...input), query))).toEqual(expected);
  });

  it('cuts to the limit after ranking', () => {
    expect(names(rankOptions(named('xa', 'ax', 'ay'), 'a', 2))).toEqual(['ax', 'ay']);
    expect(rankOptions(named('a', 'b', 'c'), '', 2)).toHaveLength(2);
  });
});
