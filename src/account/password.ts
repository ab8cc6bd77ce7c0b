// The rule every new password follows: long enough, and typed the same twice.
export const PASSWORD_MIN = 10;

// Counts characters rather than UTF-16 units, so a password of emoji is
// measured as the user sees it.
export function passwordProblem(password: string, again: string, minimum = PASSWORD_MIN): string | null {
  if (Array.from(password).length < minimum) return `Use a password of at least ${minimum} characters.`;
  if (password !== again) return "The two passwords don't match.";
  return null;
}
