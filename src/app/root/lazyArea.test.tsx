import { act, render, screen } from '@testing-library/react';
import { Suspense } from 'react';
import { describe, expect, it, vi } from 'vitest';
import { lazyArea, PageLoadFailed, PageLoading } from './lazyArea';
import type { PageContext, PageTable } from './pageTypes';

const context = {} as PageContext;

function drawArea(load: () => Promise<PageTable>) {
  const { Page } = lazyArea(load);
  return render(
    <PageLoadFailed>
      <Suspense fallback={<PageLoading />}>
        <Page page="journal" context={context} />
      </Suspense>
    </PageLoadFailed>,
  );
}

describe('an area loaded on first use', () => {
  it('shows the loading line until its module arrives, then the page', async () => {
    let arrive: (table: PageTable) => void = () => undefined;
    drawArea(() => new Promise((resolve) => (arrive = resolve)));
    expect(screen.getByRole('status').textContent).toBe('Loading…');
    await act(async () => arrive({ journal: () => <h1>Journal</h1> }));
    expect(screen.getByRole('heading').textContent).toBe('Journal');
    expect(screen.queryByRole('status')).toBeNull();
  });

  it('says so where the page would be when its module cannot load', async () => {
    vi.spyOn(console, 'error').mockImplementation(() => undefined);
    drawArea(() => Promise.reject(new Error('Failed to fetch dynamically imported module')));
    expect((await screen.findByRole('alert')).textContent).toContain("Couldn't load this page.");
    expect(screen.getByRole('alert').textContent).toContain('Failed to fetch dynamically imported module');
  });

  it('loads its module once for preload, load and every page drawn', async () => {
    const load = vi.fn(async (): Promise<PageTable> => ({ journal: () => <h1>Journal</h1> }));
    const area = lazyArea(load);
    area.preload();
    await area.load();
    render(
      <Suspense fallback={<PageLoading />}>
        <area.Page page="journal" context={context} />
        <area.Page page="journal" context={context} />
      </Suspense>,
    );
    expect(await screen.findAllByRole('heading')).toHaveLength(2);
    expect(load).toHaveBeenCalledTimes(1);
  });
});
