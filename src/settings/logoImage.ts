// Reading a chosen logo file into the data URL the invoice settings store.
// An SVG is kept as read (it scales by itself and is only ever shown as an
// <img>); any other image is drawn on a canvas no larger than 800 × 300 and
// stored as a PNG, so a photo from a phone doesn't swell the company file
// (and every computer it syncs to).
export const LOGO_MAX_WIDTH = 800;
export const LOGO_MAX_HEIGHT = 300;
export const LOGO_FILE_TYPES = 'image/png,image/jpeg,image/svg+xml,image/webp';

export const COULDNT_READ = "Couldn't read that image.";
export const NOT_AN_IMAGE = "That file isn't an image Wendrosil can read (try PNG or JPEG).";

// The canvas size for an image: shrunk to fit, never enlarged, at least one
// pixel each way.
export function logoCanvasSize(width: number, height: number, maxWidth = LOGO_MAX_WIDTH, maxHeight = LOGO_MAX_HEIGHT): { width: number; height: number } {
  const scale = Math.min(1, maxWidth / width, maxHeight / height);
  return { width: Math.max(1, Math.round(width * scale)), height: Math.max(1, Math.round(height * scale)) };
}

function readAsDataUrl(file: Blob): Promise<string> {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => (typeof reader.result === 'string' ? resolve(reader.result) : reject(new Error(COULDNT_READ)));
    reader.onerror = () => reject(new Error(COULDNT_READ));
    reader.readAsDataURL(file);
  });
}

function loadImage(url: string): Promise<HTMLImageElement> {
  return new Promise((resolve, reject) => {
    const image = new Image();
    image.onload = () => resolve(image);
    image.onerror = () => reject(new Error(NOT_AN_IMAGE));
    image.src = url;
  });
}

export async function readLogoImage(file: File, maxWidth = LOGO_MAX_WIDTH, maxHeight = LOGO_MAX_HEIGHT): Promise<string> {
  const url = await readAsDataUrl(file);
  if (file.type === 'image/svg+xml') return url;
  const image = await loadImage(url);
  if (!image.naturalWidth || !image.naturalHeight) throw new Error(NOT_AN_IMAGE);
  const size = logoCanvasSize(image.naturalWidth, image.naturalHeight, maxWidth, maxHeight);
  const canvas = document.createElement('canvas');
  canvas.width = size.width;
  canvas.height = size.height;
  const context = canvas.getContext('2d');
  if (!context) throw new Error(NOT_AN_IMAGE);
  context.drawImage(image, 0, 0, size.width, size.height);
  return canvas.toDataURL('image/png');
}
