#!/bin/bash
# How the built-in player bot fares over many seeded autoplay runs: wins and levels played by
# the player's role and the level's type, with a 95 % interval on each rate. A change meant
# to keep play as it was (a faster path, a coarser re-cut) is checked against the build
# before it by two such tables: rows whose intervals overlap widely have not moved. The
# levels a seed reaches depend on its results (a lost tutorial is played again), so compare
# rates row by row, not level counts.
#
#   bench/game/autoplay_results.sh [BINARY] [FIRST_SEED] [LAST_SEED]
#   (defaults: build/hidehunt, 1, 150; LEVELS=N level results a seed, 8 by default;
#   JOBS=N runs at once, the core count by default)
set -eu
BIN=${1:-build/hidehunt}
FIRST=${2:-1}
LAST=${3:-150}
LEVELS=${LEVELS:-8}
JOBS=${JOBS:-$(nproc)}
[ -x "$BIN" ] || { echo "autoplay_results: no game binary at $BIN" >&2; exit 1; }
command -v python3 >/dev/null || { echo "autoplay_results: python3 is not installed" >&2; exit 1; }
OUT=$(mktemp -d)
trap '[ -n "${KEEP_OUT:-}" ] || rm -rf "$OUT"' EXIT
export HH_AUDIO=null
# Each seed gets a fresh save in its own folder, so no run sees another's progress.
seq "$FIRST" "$LAST" | xargs -P "$JOBS" -I{} sh -c \
  'mkdir -p "$2/data.$1" && "$0" --headless --autoplay --seed "$1" --levels "$3" --data-dir "$2/data.$1" --events "$2/$1.events" >/dev/null 2>&1 || echo "seed $1: exit $?" >>"$2/failures"' \
  "$BIN" {} "$OUT" "$LEVELS"
if [ -s "$OUT/failures" ]; then
  cat "$OUT/failures" >&2
fi
python3 - "$OUT" <<'PY'
import collections, glob, json, math, sys
wins, played = collections.Counter(), collections.Counter()
# A revive plays on in the same level after its first result: a level counts once, with the
# last result before the next level starts.
def count(row, result):
    if row and result:
        played[row] += 1
        wins[row] += result == "Win"
for path in glob.glob(sys.argv[1] + "/*.events"):
    row = result = None
    for line in open(path):
        e = json.loads(line)
        if e["type"] == "level_start":
            count(row, result)
            row, result = (e["player_role"], e["level_type"]), None
        elif e["type"] == "level_end":
            result = e["result"]
    count(row, result)
if not played:
    sys.exit("autoplay_results: no level was played")
print(f"{'player role':12} {'level type':12} {'won':>5} {'played':>7} {'rate':>7}  95 % interval")
for row in sorted(played):
    n, w = played[row], wins[row]
    p = w / n
    half = 1.96 * math.sqrt(p * (1 - p) / n)
    print(f"{row[0]:12} {row[1]:12} {w:5} {n:7} {100 * p:6.1f}%  {100 * max(0, p - half):.1f}-{100 * min(1, p + half):.1f}%")
n, w = sum(played.values()), sum(wins.values())
print(f"{'all':25} {w:5} {n:7} {100 * w / n:6.1f}%")
PY
