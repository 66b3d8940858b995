#!/usr/bin/env bash
# Regenerates the pictures under resources/ from the SVG sources in
# resources/drawings/:
#   resources/bolt.jpg, resources/nut.jpg      (dimension drawings, 1:1)
#   resources/bolt@2x.jpg, resources/nut@2x.jpg (the same at twice the size, for
#                                              displays scaled by 1.25 and more)
#   resources/MAINICON.ico                     (Windows icon, 24-bit + mask)
#   resources/icons/...                        (desktop icons, PNG + SVG)
#   resources/web/icons/...                    (the web app's 192 and 512 px icons, and its
#                                              maskable ones: the icon inside the safe zone)
#   make-resources.sh --web-icons              only those
# The generated files are committed, so a normal build needs none of the
# drawing tools; run this only after editing a drawing.
# Output is deterministic: the same sources give byte-identical files.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
RES="$ROOT/resources"
SRC="$RES/drawings"

# ImageMagick is called by absolute path so that nothing else named
# "convert" on PATH gets picked up.
CONVERT=/usr/bin/convert
IDENTIFY=/usr/bin/identify

need=()
command -v rsvg-convert >/dev/null || need+=(librsvg2-bin)
[ -x "$CONVERT" ] && [ -x "$IDENTIFY" ] || need+=(imagemagick)
command -v python3 >/dev/null || need+=(python3)
[ -n "$(fc-list 'DejaVu Sans' 2>/dev/null)" ] || need+=(fonts-dejavu-core)
if ((${#need[@]})); then
  if [ "$(id -u)" -eq 0 ] && command -v apt-get >/dev/null; then
    echo "make-resources: installing ${need[*]}"
    apt-get update -qq
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${need[@]}" >/dev/null
  else
    echo "make-resources: please install ${need[*]}" >&2
    exit 1
  fi
fi

TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

# --- The web app's icons ---------------------------------------------------------
# A maskable icon may be cut by the launcher to any shape that holds the centred circle of 80 %
# of its width: the whole icon square (which the screw crosses corner to corner) stands inside
# that circle, at 0.8 / sqrt(2) = 56 % of the width, on the page's face colour.
web_icons() {
  local dir="$RES/web/icons"
  mkdir -p "$dir"
  for n in 192 512; do
    rsvg-convert -w "$n" -h "$n" "$SRC/icon.svg" -o "$dir/neji-kikaku-$n.png"
  done
  python3 - "$SRC/icon.svg" > "$TMP/maskable.svg" <<'PY'
import re, sys
icon = open(sys.argv[1], encoding="utf-8").read()
body = icon[icon.index(">", icon.index("<svg")) + 1:icon.rindex("</svg>")]
body = re.sub(r"<!--.*?-->", "", body, flags=re.S)
print('<svg xmlns="http://www.w3.org/2000/svg" xmlns:xlink="http://www.w3.org/1999/xlink" '
      'width="256" height="256" viewBox="0 0 256 256">'
      '<rect width="256" height="256" fill="#f0f0f0"/>'
      '<g transform="translate(56 56) scale(0.5625)">' + body + '</g></svg>')
PY
  for n in 192 512; do
    rsvg-convert -w "$n" -h "$n" "$TMP/maskable.svg" -o "$dir/neji-kikaku-maskable-$n.png"
  done
  echo "resources/web/icons: 192 and 512 px, plain and maskable"
}
web_icons
if [[ ${1:-} == --web-icons ]]; then exit 0; fi

# --- Dimension drawings -----------------------------------------------------
# Baseline JFIF, three colour components (never grayscale, even though the
# drawings are black and white), 120 dpi, quality 90.
jpeg() {
  local name=$1 size=$2 zoom=${3:-1} out=$1
  [ "$zoom" = 1 ] || out="$name@${zoom}x"
  rsvg-convert --zoom "$zoom" "$SRC/$name.svg" -o "$TMP/$out.png"
  "$CONVERT" "$TMP/$out.png" -background white -alpha remove -alpha off -strip \
    -type TrueColor -interlace None -quality 90 \
    -units PixelsPerInch -density $((120 * zoom)) "jpg:$RES/$out.jpg"
  # Guard against a different ImageMagick build changing any of this.
  # %[jpeg:colorspace] is what libjpeg decodes to: 2 (RGB) for a file with
  # three components, 1 for a grayscale one.
  local got
  got="$("$IDENTIFY" -format '%wx%h %[colorspace] %[interlace] %[jpeg:colorspace] %x %y %[units] %Q' "$RES/$out.jpg")"
  [ "$got" = "$size sRGB None 2 $((120 * zoom)) $((120 * zoom)) PixelsPerInch 90" ] \
    || { echo "make-resources: unexpected $out.jpg: $got" >&2; exit 1; }
  echo "resources/$out.jpg: $got"
}
jpeg bolt 560x410
jpeg nut 559x399
jpeg bolt 1120x820 2
jpeg nut 1118x798 2

# --- Icons --------------------------------------------------------------------
python3 "$ROOT/scripts/make_icon.py" "$SRC/icon.svg" "$RES/MAINICON.ico"
echo "resources/MAINICON.ico: $("$IDENTIFY" -format '%wx%h ' "$RES/MAINICON.ico")"

for n in 16 24 32 48 64 96 128 256; do
  dir="$RES/icons/hicolor/${n}x${n}/apps"
  mkdir -p "$dir"
  rsvg-convert -w "$n" -h "$n" "$SRC/icon.svg" -o "$dir/neji-kikaku.png"
done
cp "$SRC/icon.svg" "$RES/icons/neji-kikaku.svg"
echo "resources/icons: hicolor PNGs and neji-kikaku.svg"
