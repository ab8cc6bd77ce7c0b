// The application's name and version as the back end reports them.

import { invoke } from './invoke';

export function getVersion(): Promise<string> {
  return invoke<string>('plugin:app|version');
}

