import { useEffect, useState } from 'react';
import { errorText, listen } from '../shell';
import { guardNavigation } from '../ui';
import { installedUpdate, restartForUpdate, type UpdateInfo } from './commands';

// Shown on every page once a new release has been installed in this run: the
// back end keeps the update, so the banner comes back after a reload until the
// program restarts.
export function UpdateBanner() {
  const [update, setUpdate] = useState<UpdateInfo | null>(null);
  const [later, setLater] = useState(false);
  const [restarting, setRestarting] = useState(false);

  useEffect(() => {
    let live = true;
    let stop: (() => void) | null = null;
    installedUpdate().then(
      (info) => live && info && setUpdate((current) => current ?? info),
      () => undefined,
    );
    void listen<UpdateInfo>('update-installed', (info) => live && setUpdate(info)).then((unlisten) => {
      if (live) stop = unlisten;
      else unlisten();
    });
    return () => {
      live = false;
      stop?.();
    };
  }, []);

  if (!update || later) return null;

  const restart = () =>
    guardNavigation(() => {
      setRestarting(true);
      restartForUpdate().catch((e: unknown) => {
        setRestarting(false);
        window.alert(errorText(e));
      });
    });

  return (
    <div className="banner banner-status backup-banner update-banner" role="status">
      <span className="banner-text">
        <strong>Wendrosil {update.version} is ready.</strong> {update.notes ?? 'Restart to start using it.'}
      </span>
      <span className="banner-actions">
        <button type="button" className="secondary" onClick={() => setLater(true)}>
          Later
        </button>
        <button type="button" className="primary" disabled={restarting} onClick={restart}>
          Restart now
        </button>
      </span>
    </div>
  );
}
