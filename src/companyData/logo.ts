// The company logo as a page may show it. The setting is synced from every
// computer of a shared company, so it may hold anything; only an image carried
// in the value itself (a base64 data URL of a PNG, JPEG, WebP or SVG) is
// shown, and only ever as an <img> source: an SVG drawn as an image runs no
// script and loads nothing, which the same text put into the page as markup
// would. A web address, another type or plain markup is ignored.
const LOGO_DATA_URL = /^data:image\/(?:png|jpeg|webp|svg\+xml);base64,[A-Za-z0-9+/]+={0,2}$/;

export function logoImageUrl(value: string | null | undefined): string | null {
  return typeof value === 'string' && LOGO_DATA_URL.test(value) ? value : null;
}

export const LOGO_SIZE_DEFAULT = 90;
export const LOGO_SIZE_MIN = 40;
export const LOGO_SIZE_MAX = 200;

// The printed height in pixels: the stored size when it is one the settings
// offer (40 to 200), else the default.
export function logoHeight(value: string | null | undefined): number {
  const size = Number(value);
  return /^\d+$/.test(value ?? '') && size >= LOGO_SIZE_MIN && size <= LOGO_SIZE_MAX ? size : LOGO_SIZE_DEFAULT;
}
