// Calling commands of a running application the way the page does, for tests
// that drive the back end through the bridge: a call that must succeed, one
// that must be refused, and the SQL plugin's select on the open company.
import { bridgeCalls, type RunningApp } from './harness';

export function commandCalls(app: () => RunningApp) {
  let db: string | undefined;
  const { ok, refused } = bridgeCalls(app);
  const select = async (query: string, values: unknown[] = []) => {
    db ??= ((await ok('current_company')) as { url: string }).url;
    return (await ok('plugin:sql|select', { db, query, values })) as Record<string, unknown>[];
  };
  return { ok, refused, select };
}
