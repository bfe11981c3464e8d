#!/usr/bin/env bash
# The demo's GeoJSON file drawn on a map as a pilot sees it: a local page draws it with Leaflet in a
# headless Chromium (no network: Leaflet from Debian's libjs-leaflet, no map tiles), styling each
# feature by its verdict property alone (out of gliding range red), and counts the red pixels of the map:
# the IGC flight's stretch out of gliding range, which lies under its return leg, must show. With
# RG_MAP_SCREENSHOT=<file> the screenshot of the page is kept there.
# usage: geojson_map_test.sh RGDEMO RANGEGUARD. Exit status 77 (skipped) when Chromium or Leaflet is
# not installed.
set -euo pipefail
rgdemo=$1 rangeguard=$2
leaflet=/usr/share/javascript/leaflet
chromium=$(command -v chromium || command -v chromium-browser || true)
[ -n "$chromium" ] || { echo "geojson_map_test: skipped: chromium is not installed (Debian: chromium)"; exit 77; }
[ -f "$leaflet/leaflet.js" ] || { echo "geojson_map_test: skipped: Leaflet is not installed (Debian: libjs-leaflet)"; exit 77; }
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT

# The demo's flights, checked with -geojson as demo.sh does.
timeout 120 "$rgdemo" "$tmp/demo" >"$tmp/rgdemo.log" 2>&1 || { cat "$tmp/rgdemo.log"; exit 1; }
printf 'save %s\n' "$tmp/report.csv" >"$tmp/answers.txt"
(cd "$tmp" && env -u DISPLAY -u RANGEGUARD_DIALOGS WINEPREFIX="$tmp/demo/wine" LANG=C LC_ALL=C \
  RANGEGUARD_DIALOG_SCRIPT="$tmp/answers.txt" timeout 120 "$rangeguard" -B -geojson -I "$tmp/demo/Rangeguard.ini" \
  "$tmp/demo/flights/behind_the_ridge.igc" >"$tmp/run.log" 2>&1) || { cat "$tmp/run.log"; exit 1; }
geojson=$tmp/demo/flights/behind_the_ridge.geojson

# The page: the features in the file's order on a canvas, styled by "verdict"; when drawn, the title
# says how many pixels are the red of the out-of-range track.
{
  cat <<HTML
<!DOCTYPE html>
<html><head><meta charset="utf-8">
<link rel="stylesheet" href="file://$leaflet/leaflet.css">
<script src="file://$leaflet/leaflet.js"></script>
<style>html, body, #map { margin: 0; width: 100%; height: 100%; background: #fff; }</style>
</head><body><div id="map"></div><script>
const data =
HTML
  cat "$geojson"
  cat <<'HTML'
;
const colours = {"OK": "#1a9641", "NOT OK": "#ff0000", "CRASH": "#000000"};
const map = L.map("map", {preferCanvas: true, zoomControl: false, attributionControl: false});
const layer = L.geoJSON(data, {
  style: f => {
    const track = f.properties.name === f.properties.flight;
    const colour = colours[f.properties.verdict] || "#888888";
    // Only the track's stretches take the pure red; routes out of range are drawn in a darker one.
    return {color: track || colour !== "#ff0000" ? colour : "#a00000", weight: track ? 4 : 1, opacity: 1};
  }
}).addTo(map);
map.fitBounds(layer.getBounds(), {animate: false});
setTimeout(() => {
  let red = 0;
  for (const canvas of document.querySelectorAll("canvas")) {
    const px = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height).data;
    for (let i = 0; i < px.length; i += 4)
      if (px[i] >= 230 && px[i + 1] <= 40 && px[i + 2] <= 40 && px[i + 3] >= 230) ++red;
  }
  document.title = "red=" + red;
}, 500);
</script></body></html>
HTML
} >"$tmp/map.html"

flags=(--headless --no-sandbox --disable-gpu --no-first-run --disable-extensions --allow-file-access-from-files
  --user-data-dir="$tmp/profile" --window-size=800,800 --virtual-time-budget=5000)
timeout 120 "$chromium" "${flags[@]}" --dump-dom "file://$tmp/map.html" >"$tmp/dom.html" 2>"$tmp/chromium.log" ||
  { cat "$tmp/chromium.log"; exit 1; }
timeout 120 "$chromium" "${flags[@]}" --screenshot="$tmp/map.png" "file://$tmp/map.html" >/dev/null 2>>"$tmp/chromium.log" ||
  { cat "$tmp/chromium.log"; exit 1; }
[ -z "${RG_MAP_SCREENSHOT:-}" ] || cp "$tmp/map.png" "$RG_MAP_SCREENSHOT"
red=$(sed -n 's/.*<title>red=\([0-9]*\)<\/title>.*/\1/p' "$tmp/dom.html")
if [ -z "$red" ]; then
  cat "$tmp/chromium.log"
  echo "geojson_map_test: FAILED: the page drew no map (no count in its title)"
  exit 1
fi
# The stretch out of range is a quarter of an hour of flight, hundreds of pixels at this scale.
if [ "$red" -lt 300 ]; then
  echo "geojson_map_test: FAILED: the map shows $red red pixels: the track out of gliding range is hidden"
  exit 1
fi
echo "geojson_map_test: the map shows the track out of gliding range ($red red pixels)"
