// The two parts of the Settings page that other areas provide: the People
// section (sharing) and the coming-soon switches (help). Each is drawn here
// and nowhere else, so the page takes the area's own component in one place.
import { NOT_AVAILABLE_YET } from '../ui';

export function PeopleSlot() {
  return <p className="placeholder-line">{NOT_AVAILABLE_YET}</p>;
}

// Shown only to a signed-in user; nothing until the switches exist.
export function ComingSoonSlot({ signedIn }: { signedIn: boolean }) {
  void signedIn;
  return null;
}
