// The two parts of the Settings page that other areas provide: the People
// section (sharing) and the coming-soon switches (help). Each is drawn here
// and nowhere else, so the page takes the area's own component in one place.
import { ComingSoonSettings } from '../help';
import { PeopleSection } from '../sync';

// The sharing area's People section titles its own cards.
export function PeopleSlot() {
  return <PeopleSection />;
}

// Shown only to a signed-in user.
export function ComingSoonSlot({ signedIn }: { signedIn: boolean }) {
  return <ComingSoonSettings signedIn={signedIn} />;
}
