// Settings → You → This app: the running version and a check for a newer
// one. While a check runs the button says what it is doing; its answer (or
// failure) replaces the version line.
import { useEffect, useState } from 'react';
import { errorText, getVersion, listen } from '../shell';
import { checkForUpdate } from '../updates';

export function UpdateRow() {
  const [version, setVersion] = useState<string | null>(null);
  const [message, setMessage] = useState<string | null>(null);
  const [checking, setChecking] = useState(false);
  const [found, setFound] = useState<string | null>(null);

  useEffect(() => {
    let live = true;
    getVersion().then(
      (v) => live && setVersion(v),
      () => undefined,
    );
    return () => {
      live = false;
    };
  }, []);

  const check = async () => {
    setMessage(null);
    setFound(null);
    setChecking(true);
    const stop = listen<string>('update-found', (v) => setFound(typeof v === 'string' ? v : null));
    try {
      setMessage(await checkForUpdate());
    } catch (e) {
      setMessage(errorText(e));
    } finally {
      setChecking(false);
      setFound(null);
      void stop.then((unlisten) => unlisten());
    }
  };

  let line = message ?? (version ? `Wendrosil ${version}` : 'Wendrosil');
  if (checking && found) line = `Found Wendrosil ${found}. Downloading…`;
  return (
    <div className="update-row">
      <span role="status">{line}</span>
      <button type="button" className="secondary" disabled={checking} onClick={() => void check()}>
        {checking ? (found ? 'Downloading…' : 'Checking…') : 'Check for updates'}
      </button>
    </div>
  );
}
