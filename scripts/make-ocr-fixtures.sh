#!/usr/bin/env bash
# Makes the receipt images the text-recognition tests read (a developer's tool:
# the images are committed, CI never runs this). Needs ImageMagick.
set -euo pipefail
out="$(dirname "$0")/../native/src/ocr/testdata"
mkdir -p "$out"

# An invented store's receipt. ImageMagick's policy refuses label:@file, so
# the text is passed as the argument itself.
receipt='BRAMBLEWOOD GROCERY
418 Alder Lane, Fernridge
03/14/2025   10:42 AM

Oat Milk 1L            4.29
Sourdough Loaf         6.50
Coffee Beans 1kg      29.99
SUBTOTAL              40.78
TAX                    2.79
TOTAL                 43.57

Thank you for shopping!'

convert -font DejaVu-Sans-Mono -pointsize 28 -background white -fill black -bordercolor white -border 40 \
  label:"$receipt" "$out/receipt.png"
# A phone photo of it: tilted on a grey table, a little blurred and noisy,
# smaller, saved as a low-quality JPEG.
photo() {
  convert "$out/receipt.png" -background '#9a9a9a' -rotate "$1" -blur 0x0.8 -attenuate 0.4 +noise Gaussian \
    -resize 70% -quality 70 -strip "$2"
}
photo 2.5 "$out/receipt-photo.jpg"
photo 6 "$out/receipt-tilted.jpg"
convert "$out/receipt.png" -compress lzw "$out/receipt.tif"
# Stored on its side, with the EXIF orientation that says to turn it a
# quarter clockwise for viewing, as phones save portrait photos.
# ImageMagick 6 writes no EXIF block of its own, so a minimal one (IFD0 with
# Orientation = 6) goes in right after the JPEG's start marker.
convert "$out/receipt.png" -rotate -90 -quality 85 -strip "$out/receipt-sideways.jpg"
python3 - "$out/receipt-sideways.jpg" <<'PY'
import struct, sys
path = sys.argv[1]
jpeg = open(path, 'rb').read()
tiff = b'II*\x00' + struct.pack('<I', 8) + struct.pack('<H', 1) + struct.pack('<HHIHH', 0x0112, 3, 1, 6, 0) + struct.pack('<I', 0)
app1 = b'Exif\x00\x00' + tiff
open(path, 'wb').write(jpeg[:2] + b'\xff\xe1' + struct.pack('>H', len(app1) + 2) + app1 + jpeg[2:])
PY
ls -l "$out"
