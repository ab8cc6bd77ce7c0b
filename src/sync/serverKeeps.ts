// What the account server keeps of a shared company, said the same wherever
// sharing is explained: everything it holds besides the encrypted books.
export const SERVER_KEEPS =
  "the company's name; the name and email address of each person who shares it or is invited, and their role; the name of each computer it's on; and when changes are made and how big they are. It can't read the books themselves.";
