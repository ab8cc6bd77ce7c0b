import { fireEvent, render, screen } from '@testing-library/react';
import { describe, expect, it, vi } from 'vitest';
import { SaveMenu } from '../../ui/menus/SaveMenu';
import { ReadOnlyProvider } from './ReadOnlyProvider';

describe('SaveMenu on read-only books (the back end is a fetch stub: jsdom has none)', () => {
  it('disables write actions with "Read-only" and leaves the others alone', async () => {
    vi.stubGlobal('fetch', async (url: string) =>
      String(url).includes('current_company')
        ? new Response(JSON.stringify({ url: 'x', path: '/b.wendrosil', name: 'B', read_only: true, backup_path: null, in_use_by: null, view_only: false }))
        : new Response(JSON.stringify('This isn\'t available yet.'), { status: 400 }),
    );
    render(
      <ReadOnlyProvider>
        <SaveMenu options={[{ label: 'Delete…', onSelect: vi.fn() }, { label: 'Print', onSelect: vi.fn() }]} />
      </ReadOnlyProvider>,
    );
    await vi.waitFor(() => expect(document.body.classList.contains('read-only')).toBe(true));
    fireEvent.click(screen.getByRole('button', { name: 'More ways to save' }));
    expect((screen.getByRole('menuitem', { name: /Delete/ }) as HTMLButtonElement).disabled).toBe(true);
    expect(screen.getByRole('menuitem', { name: /Delete/ }).textContent).toContain('Read-only');
    expect((screen.getByRole('menuitem', { name: 'Print' }) as HTMLButtonElement).disabled).toBe(false);
    vi.unstubAllGlobals();
  });
});
