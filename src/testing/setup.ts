import { afterEach } from 'vitest';
import { cleanup, configure } from '@testing-library/react';

// Tests run without vitest globals, so Testing Library cannot register its
// own clean-up; unmount whatever a component test rendered.
afterEach(() => {
  cleanup();
});

// A busy CI machine can take longer than the default second to settle a
// screen; a wait that succeeds returns as soon as it does.
configure({ asyncUtilTimeout: 5000 });
