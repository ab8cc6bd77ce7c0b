// The company block of printed invoices and statements (and the PDFs made
// from them) shows a logo only as an <img> of an image data URL; any other
// stored value, which a shared company's sync may bring from anywhere, is
// left out and the company's name shows instead.
import { render } from '@testing-library/react';
import { describe, expect, it } from 'vitest';
import { DEFAULT_COMPANY } from '../companyData';
import { CompanyBlock } from './DocumentFrame';

const svgMarkup = '<svg xmlns="http://www.w3.org/2000/svg" onload="alert(1)"><script>alert(2)</script></svg>';
const svgDataUrl = `data:image/svg+xml;base64,${btoa(svgMarkup)}`;
const pngDataUrl = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAYAAAAfFcSJAAAADUlEQVR42mNk+M9QDwADhgGAWjR9awAAAABJRU5ErkJggg==';
const company = { ...DEFAULT_COMPANY, name: 'Acme Bakery' };

function block(settings: Record<string, string>) {
  const { container } = render(<CompanyBlock company={company} settings={{ invoice_show_name: '0', ...settings }} />);
  return container;
}

describe('the company logo on printed documents', () => {
  it.each([
    ['a PNG data URL', pngDataUrl],
    ['a JPEG data URL', 'data:image/jpeg;base64,/9j/4AAQSkZJRg=='],
    ['a WebP data URL', 'data:image/webp;base64,UklGRg=='],
    ['an SVG data URL', svgDataUrl],
  ])('shows %s as an image, never as markup', (_, value) => {
    const container = block({ invoice_logo: value });
    const img = container.querySelector('img');
    expect(img?.getAttribute('src')).toBe(value);
    expect(container.querySelector('svg, script')).toBeNull();
    expect(container.textContent).not.toContain('Acme Bakery');
  });

  it.each([
    ['a web address', 'https://tracker.example/logo.png'],
    ['SVG markup as it was read', svgMarkup],
    ['a data URL of another type', `data:text/html;base64,${btoa('<script>alert(1)</script>')}`],
    ['a GIF', 'data:image/gif;base64,R0lGODlhAQABAAAAACw='],
    ['a data URL with something after it', `${pngDataUrl}" onerror="alert(1)`],
    ['an empty value', ''],
  ])('ignores %s and prints the name instead', (_, value) => {
    const container = block({ invoice_logo: value });
    expect(container.querySelector('img, svg, script')).toBeNull();
    expect(container.textContent).toContain('Acme Bakery');
  });

  it.each([
    ['120', '120px'],
    [undefined, '90px'],
    ['5000', '90px'],
    ['abc', '90px'],
  ])('prints it at the stored height %s', (size, height) => {
    const container = block(size === undefined ? { invoice_logo: pngDataUrl } : { invoice_logo: pngDataUrl, invoice_logo_size: size });
    expect(container.querySelector('img')?.style.height).toBe(height);
  });
});
