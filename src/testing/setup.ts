import { afterAll, afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';
import { resetSharedState } from './sharedState';

// Tests run without vitest globals, so Testing Library cannot register its
// own clean-up; unmount whatever a component test rendered.
afterEach(() => {
  cleanup();
});

// This file runs again before every test file, so the hook belongs to the
// file that is about to run and clears up after it for the next one.
afterAll(resetSharedState);

// A busy CI machine can take longer than the default second to settle a
// screen; a wait that succeeds returns as soon as it does.
configure({ asyncUtilTimeout: 5000 });
