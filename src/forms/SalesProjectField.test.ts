import { describe, expect, it } from 'vitest';
import { newInvoiceLine, newNoteLine, type FormLine } from '../sales';
import { documentProjectOf, followProject } from './SalesProjectField';

const line = (fields: Partial<FormLine>): FormLine => ({ ...newInvoiceLine(11), ...fields });

describe("a sales document's project", () => {
  it('is the project every item line shares, notes aside', () => {
    expect(documentProjectOf([line({ projectId: 4 }), newNoteLine(), line({ projectId: 4 })])).toBe(4);
    expect(documentProjectOf([line({ projectId: 4 }), line({ projectId: 5 })])).toBeNull();
    expect(documentProjectOf([newNoteLine()])).toBeNull();
  });

  it('moves untagged lines and those on the old project; own projects and billed lines stay', () => {
    const lines = [line({}), line({ projectId: 4 }), line({ projectId: 9 }), line({ projectId: 9, billedTime: 2 }), newNoteLine()];
    expect(followProject(lines, 4, 7).map((l) => l.projectId ?? null)).toEqual([7, 7, 9, 9, null]);
  });
});
