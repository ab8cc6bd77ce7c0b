// Who may close the books: anyone in a company that isn't shared, and the
// owner, an admin or the accountant of a shared one.
export function canCloseBooks(role: string | null | undefined): boolean {
  return !role || role === 'owner' || role === 'admin' || role === 'accountant';
}
