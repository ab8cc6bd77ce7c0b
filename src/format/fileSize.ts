// A file's size for people: bytes below a kilobyte, whole kilobytes below a
// megabyte, megabytes with one decimal above.
export function fileSizeText(bytes: number): string {
  if (bytes < 1024) return `${bytes} B`;
  if (bytes < 1048576) return `${Math.round(bytes / 1024)} KB`;
  return `${(bytes / 1048576).toFixed(1)} MB`;
}
