// A session bus address where no bus listens. The program started on it keeps
// company keys, sign-ins and account keys in memory for its own run, and
// nothing starts a bus or a keyring for it.
export const MISSING_BUS = 'unix:path=/nonexistent/wendrosil-e2e-bus';
