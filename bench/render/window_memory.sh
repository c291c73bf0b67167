#!/bin/bash
# Peak resident memory of the real game window: the autoplay bot under Xvfb at 1280x720 on
# the software rasteriser, sampled every 0.2 s from /proc/PID/smaps_rollup. Prints the peaks of
# Rss, Pss and Anonymous (MB of 1024 kB, as smaps counts them) and, at the Rss peak, what holds
# the memory: the heap, anonymous mappings, and each file mapped, largest first.
#
#   bench/render/window_memory.sh [BINARY] [SECONDS] [DISPLAY]
#   (defaults: build/hidehunt, 40, :83; set KEEP_DATA=DIR to play with a data folder kept
#   across runs, i.e. with the music already rendered into its cache)
set -u
BIN=${1:-build/hidehunt}
SECS=${2:-40}
DISP=${3:-:83}
OUT=$(mktemp -d)
DATA=${KEEP_DATA:-$OUT/data}
mkdir -p "$DATA"
XVFB=""
if [ ! -e "/tmp/.X${DISP#:}-lock" ]; then
  Xvfb "$DISP" -screen 0 1280x720x24 >/dev/null 2>&1 &
  XVFB=$!
  sleep 1
fi
DISPLAY=$DISP ALSOFT_DRIVERS=null "$BIN" --autoplay --seed 1 --levels 3 --data-dir "$DATA" >"$OUT/game.log" 2>&1 &
PID=$!
peak=0
end=$((SECONDS + SECS))
while [ $SECONDS -lt $end ] && kill -0 $PID 2>/dev/null; do
  read -r rss pss anon < <(awk '/^Rss:/{r=$2}/^Pss:/{p=$2}/^Anonymous:/{a=$2}END{print r+0,p+0,a+0}' \
    /proc/$PID/smaps_rollup 2>/dev/null)
  echo "$rss $pss $anon" >>"$OUT/samples"
  if [ "${rss:-0}" -gt "$peak" ]; then
    peak=$rss
    cp /proc/$PID/smaps "$OUT/peak.smaps" 2>/dev/null
  fi
  sleep 0.2
done
kill $PID 2>/dev/null
wait $PID 2>/dev/null
[ -n "$XVFB" ] && kill "$XVFB"
awk '{if($1>r)r=$1; if($2>p)p=$2; if($3>a)a=$3} END{printf "peak Rss %.1f MB  Pss %.1f MB  Anonymous %.1f MB  (%d samples)\n", r/1024, p/1024, a/1024, NR}' \
  "$OUT/samples"
echo "at the Rss peak (MB):      Rss      Pss     Anon"
awk '/^[0-9a-f]+-[0-9a-f]+ /{name=$6; if(name=="") name="[anon]"; next}
     /^Rss:/{r[name]+=$2} /^Pss:/{p[name]+=$2} /^Anonymous:/{a[name]+=$2}
     END{for(n in r) printf "%8.1f %8.1f %8.1f  %s\n", r[n]/1024, p[n]/1024, a[n]/1024, n}' "$OUT/peak.smaps" |
  sort -rn | head -25
rm -rf "$OUT"
