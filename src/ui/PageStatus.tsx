import { UNREACHABLE_TEXT } from '../shell/invoke';
import type { QueryState } from './useQuery';

// The one notice every page shows while its data loads or when it fails.
export function PageStatus({ state }: { state: QueryState<unknown> }) {
  if (state.status === 'loading') {
    return (
      <p className="page-status" role="status">
        Loading…
      </p>
    );
  }
  if (state.status === 'ok') return null;
  if (state.error === UNREACHABLE_TEXT) {
    return (
      <div className="page-status page-status-error" role="alert">
        <p>The company file can't be opened here.</p>
        <p className="page-status-detail">
          No Wendrosil back end answers this page: run it inside the Wendrosil application.
        </p>
      </div>
    );
  }
  return (
    <div className="page-status page-status-error" role="alert">
      <p>Couldn't load this page.</p>
      <p className="page-status-detail">{state.error}</p>
    </div>
  );
}
