// The two parts of the Settings page that other areas provide: the People
// section (sharing) and the coming-soon switches (help). Each is drawn here
// and nowhere else, so the page takes the area's own component in one place.
import { NOT_AVAILABLE_YET } from '../ui';

// The sharing area's People section titles its own cards, as this does.
export function PeopleSlot() {
  return (
    <section className="screen-card" aria-labelledby="people-card-title">
      <h3 id="people-card-title">People</h3>
      <p className="muted">{NOT_AVAILABLE_YET}</p>
    </section>
  );
}

// Shown only to a signed-in user; nothing until the switches exist.
export function ComingSoonSlot({ signedIn }: { signedIn: boolean }) {
  void signedIn;
  return null;
}
