import { useEffect, useRef, useState, type DependencyList } from 'react';
import { errorText } from '../shell';
import { useShownCount } from './keepAlive';

export type QueryState<T> =
  | { status: 'loading'; data?: undefined; error?: undefined }
  | { status: 'ok'; data: T; error?: undefined }
  | { status: 'error'; data?: undefined; error: string };

// Runs the loader when a dependency changes and whenever the enclosing
// kept-alive page is shown again. The answer of a run that a newer run
// superseded, or that arrives after unmounting, is dropped, so a slow old
// query can never overwrite fresh figures.
export function useQuery<T>(
  loader: () => Promise<T>,
  dependencies: DependencyList = [],
  keep = false,
): QueryState<T> {
  const [state, setState] = useState<QueryState<T>>({ status: 'loading' });
  const shownCount = useShownCount();
  const lastShownCount = useRef(shownCount);
  const run = useRef(0);
  const loaderRef = useRef(loader);
  loaderRef.current = loader;

  useEffect(() => {
    const thisRun = ++run.current;
    const shownAgain = shownCount !== lastShownCount.current;
    lastShownCount.current = shownCount;
    setState((current) =>
      current.status === 'ok' && (keep || shownAgain) ? current : { status: 'loading' },
    );
    let answer: Promise<T>;
    try {
      answer = Promise.resolve(loaderRef.current());
    } catch (e) {
      answer = Promise.reject(e);
    }
    answer.then(
      (data) => {
        if (run.current === thisRun) setState({ status: 'ok', data });
      },
      (e: unknown) => {
        if (run.current === thisRun) setState({ status: 'error', error: errorText(e) });
      },
    );
    return () => {
      // A newer run or unmounting makes this run's answer stale.
      if (run.current === thisRun) run.current += 1;
    };
  }, [...dependencies, shownCount]);

  return state;
}
