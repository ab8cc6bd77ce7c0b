import { useEffect, useState } from 'react';
import { errorText, getVersion } from '../shell';

type VersionState =
  | { kind: 'reading' }
  | { kind: 'read'; version: string }
  | { kind: 'failed'; text: string };

// The first thing the window shows: the product's name and the version the
// back end reports. Once the version is on screen the document is marked
// with data-booted="1", which the window and browser tests wait for.
export function BootScreen() {
  const [state, setState] = useState<VersionState>({ kind: 'reading' });

  useEffect(() => {
    let current = true;
    getVersion().then(
      (version) => current && setState({ kind: 'read', version }),
      (e: unknown) => current && setState({ kind: 'failed', text: errorText(e) }),
    );
    return () => {
      current = false;
    };
  }, []);

  useEffect(() => {
    if (state.kind === 'read') document.documentElement.dataset.booted = '1';
  }, [state]);

  return (
    <main className="boot-screen">
      <div className="boot-card">
        <img className="boot-mark" src="/favicon.svg" alt="" width={56} height={56} />
        <h1 className="boot-name">Wendrosil</h1>
        <p className="boot-tagline">Double-entry bookkeeping made simple</p>
        {state.kind === 'reading' && <p className="boot-status">Starting…</p>}
        {state.kind === 'read' && <p className="boot-status">Version {state.version}</p>}
        {state.kind === 'failed' && (
          <p className="boot-error" role="alert">
            {state.text}
          </p>
        )}
      </div>
    </main>
  );
}
