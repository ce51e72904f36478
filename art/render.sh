#!/usr/bin/env bash
# Renders the program's pictures and the sample picture from their SVG sources.
# Needs rsvg-convert (librsvg2-bin) and ImageMagick; run it after editing an SVG and commit the results.
set -euo pipefail
cd "$(dirname "$0")/.."
res=app/resources

# Banner without alpha: it is always drawn on its own row.
rsvg-convert "$res/banner.svg" | convert - -alpha off -strip "PNG24:$res/banner.png"
# Filler: the banner's right-edge blue, stretched by the window over the rest of the row.
convert -size 6x40 xc:'#1E63B8' -strip "PNG24:$res/space.png"
rsvg-convert "$res/share.svg" -o "$res/share.png"

# Icons, 32-bit with alpha. The two small sizes have their own pixel-grid drawings.
rsvg-convert "$res/icon-16.svg" -o "$res/icon-16.png"
rsvg-convert "$res/icon-22.svg" -o "$res/icon-22.png"
for size in 32 48 64 128; do
  rsvg-convert -w "$size" -h "$size" "$res/icon.svg" -o "$res/icon-$size.png"
done

# The welcome page's picture: GIF, a type the server names (image/gif).
rsvg-convert art/picture.svg | convert - -alpha off +dither -colors 128 -strip site/picture.gif
