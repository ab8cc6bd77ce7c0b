import { act, render, screen } from '@testing-library/react';
import { useState } from 'react';
import { describe, expect, it } from 'vitest';
import { KeepAlivePage } from './keepAlive';
import { PageStatus } from './PageStatus';
import { useQuery } from './useQuery';

interface Pending {
  resolve: (value: string) => void;
  reject: (reason: unknown) => void;
}

function controlledLoader() {
  const calls: Pending[] = [];
  const loader = () => new Promise<string>((resolve, reject) => calls.push({ resolve, reject }));
  return { calls, loader };
}

function Report({ loader, dep, keep }: { loader: () => Promise<string>; dep?: number; keep?: boolean }) {
  const state = useQuery(loader, [dep], keep);
  return state.status === 'ok' ? <p>figures {state.data}</p> : <PageStatus state={state} />;
}

describe('useQuery and PageStatus', () => {
  it('shows Loading…, then the data, or the error under "Couldn\'t load this page."', async () => {
    const { calls, loader } = controlledLoader();
    const { rerender } = render(<Report loader={loader} dep={1} />);
    expect(screen.getByText('Loading…')).toBeTruthy();
    await act(async () => calls[0].resolve('A'));
    expect(screen.getByText('figures A')).toBeTruthy();
    rerender(<Report loader={loader} dep={2} />);
    expect(screen.getByText('Loading…')).toBeTruthy();
    await act(async () => calls[1].reject('no such table: accounts'));
    expect(screen.getByRole('alert').textContent).toBe("Couldn't load this page.no such table: accounts");
  });

  it('drops the answer of a superseded run', async () => {
    const { calls, loader } = controlledLoader();
    const { rerender } = render(<Report loader={loader} dep={1} />);
    rerender(<Report loader={loader} dep={2} />);
    await act(async () => calls[1].resolve('new'));
    await act(async () => calls[0].resolve('old'));
    expect(screen.getByText('figures new')).toBeTruthy();
  });

  it('keeps the data on screen while reloading with keep', async () => {
    const { calls, loader } = controlledLoader();
    const { rerender } = render(<Report loader={loader} dep={1} keep />);
    await act(async () => calls[0].resolve('A'));
    rerender(<Report loader={loader} dep={2} keep />);
    expect(screen.getByText('figures A')).toBeTruthy();
    await act(async () => calls[1].resolve('B'));
    expect(screen.getByText('figures B')).toBeTruthy();
  });

  it('reloads a kept-alive page shown again without flashing Loading…', async () => {
    const { calls, loader } = controlledLoader();
    let setShown: (shown: boolean) => void = () => undefined;
    function Frame() {
      const [shown, set] = useState(true);
      setShown = set;
      return (
        <KeepAlivePage shown={shown}>
          <Report loader={loader} dep={1} />
        </KeepAlivePage>
      );
    }
    render(<Frame />);
    await act(async () => calls[0].resolve('A'));
    act(() => setShown(false));
    expect(calls).toHaveLength(1);
    expect(screen.getByText('figures A').closest('.keep-alive-page')?.hasAttribute('hidden')).toBe(true);
    act(() => setShown(true));
    expect(calls).toHaveLength(2);
    expect(screen.getByText('figures A')).toBeTruthy();
    await act(async () => calls[1].resolve('B'));
    expect(screen.getByText('figures B')).toBeTruthy();
  });
});
