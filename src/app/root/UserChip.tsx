import { initials } from '../../ui';
import { usePrefs } from '../../companyData';

// The top bar's button to the user's own settings.
export function UserChip({ onOpen }: { onOpen: () => void }) {
  const { prefs } = usePrefs();
  const name = prefs.yourName.trim();
  return (
    <button type="button" className="user-chip" title="Your settings" onClick={onOpen}>
      <span className="avatar" aria-hidden="true">
        {name ? initials(name) : '?'}
      </span>
      {name ? <span className="user-name">{name}</span> : <span className="user-name muted">Add your name</span>}
    </button>
  );
}
