// A system keyring for tests that restart the program: a private D-Bus
// session bus with gnome-keyring on it, its login keyring created and unlocked
// in the test's home, outliving the program's restarts like a desktop session.
// The other tests point the program at a bus that isn't there (the default
// of every test file, vitest.config.ts), so that it keeps company keys in
// memory for its own run only.
import { execFileSync } from 'node:child_process';
import { homeEnv } from './harness';

export { MISSING_BUS } from './sessionBus';

export interface KeyringBus {
  address: string;
  stop: () => void;
}

export function startKeyringBus(home: string): KeyringBus {
  const env = homeEnv(home);
  const [address, pid] = execFileSync('dbus-daemon', ['--session', '--fork', '--print-address=1', '--print-pid=1'], {
    env,
    encoding: 'utf8',
    stdio: ['ignore', 'pipe', 'ignore'],
  })
    .trim()
    .split('\n');
  // The password only unlocks the throwaway login keyring it creates in `home`.
  execFileSync('sh', ['-c', 'printf "test keyring" | gnome-keyring-daemon --unlock --components=secrets >/dev/null'], {
    env: { ...env, DBUS_SESSION_BUS_ADDRESS: address },
    stdio: 'ignore',
  });
  // gnome-keyring leaves with its bus.
  return { address, stop: () => process.kill(Number(pid), 'SIGTERM') };
}

// Runs `start` (which starts the program) with the session bus at `address`.
export async function onBus<T>(address: string, start: () => Promise<T>): Promise<T> {
  const before = process.env.DBUS_SESSION_BUS_ADDRESS;
  process.env.DBUS_SESSION_BUS_ADDRESS = address;
  try {
    return await start();
  } finally {
    if (before === undefined) delete process.env.DBUS_SESSION_BUS_ADDRESS;
    else process.env.DBUS_SESSION_BUS_ADDRESS = before;
  }
}
