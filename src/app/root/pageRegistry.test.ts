import { describe, expect, it } from 'vitest';
import { loadAreaTable, PAGE_AREAS, type AreaName } from './pageRegistry';

// The registry names each page's area before the area's module is loaded; a
// page missing from either side would draw nothing or "isn't available yet".
describe('the page registry', () => {
  it("sends each page to the area whose module draws it, and no other page", async () => {
    const areas = [...new Set(Object.values(PAGE_AREAS))] as AreaName[];
    for (const area of areas) {
      const drawn = Object.keys(await loadAreaTable(area)).sort();
      const named = Object.entries(PAGE_AREAS)
        .filter(([, owner]) => owner === area)
        .map(([page]) => page)
        .sort();
      expect(drawn, area).toEqual(named);
    }
  }, 30_000);
});
