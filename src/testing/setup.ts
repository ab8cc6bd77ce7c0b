import { afterAll, afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';
import { resetSharedState } from './sharedState';

// Tests run without vitest globals, so Testing Library cannot register its
// own clean-up; unmount whatever a component test rendered.
afterEach(async () => {
  cleanup();
  // A write near a test's end asks for a sync half a second later; the
  // request must not reach the back end the next test stubs. Imported here,
  // not above: a test file's mock of the shell must be in place first.
  const { cancelSyncSoon } = await import('../db/syncSoon');
  cancelSyncSoon();
});

// This file runs again before every test file, so the hook belongs to the
// file that is about to run and clears up after it for the next one.
afterAll(resetSharedState);

// A busy CI machine can take longer than the default second to settle a
// screen; a wait that succeeds returns as soon as it does.
configure({ asyncUtilTimeout: 5000 });
