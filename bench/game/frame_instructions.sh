#!/bin/bash
# Instructions a timed frame of the whole-level benchmark (bench_game's PlayLevel), counted by
# callgrind inside the frames alone: the level loads, restarts and the benchmark's own
# bookkeeping between frames are left out. Unlike wall time, which on a shared machine swings
# by half from one run to the next, the count repeats to a few hundred instructions a run for the same binary, so two
# builds compare by it. Only the game's own thread is counted. Also prints the largest inclusive costs, to show where a frame goes.
#
#   bench/game/frame_instructions.sh [BENCH_BINARY] [CHARACTERS...]
#   (defaults: build/bench/game/bench_game, 11 200; TOP=N lines of costs, 25 by default;
#   KEEP=DIR keeps the callgrind files there)
set -eu
BIN=${1:-build/bench/game/bench_game}
shift || true
SIZES=${*:-11 200}
TOP=${TOP:-25}
command -v valgrind >/dev/null || { echo "frame_instructions: valgrind is not installed" >&2; exit 1; }
[ -x "$BIN" ] || { echo "frame_instructions: no benchmark binary at $BIN" >&2; exit 1; }
OUT=${KEEP:-$(mktemp -d)}
mkdir -p "$OUT"
# No sound device: under valgrind OpenAL's null device drains its queues many times faster
# than it plays them, and refilling them would swamp the count.
export HH_AUDIO=null
for n in $SIZES; do
  file="$OUT/callgrind.$n.out"
  log="$OUT/run.$n.log"
  valgrind --tool=callgrind --callgrind-out-file="$file" --separate-threads=yes --collect-atstart=no \
    "--toggle-collect=(anonymous namespace)::LevelRun::Frame()" \
    "$BIN" --benchmark_filter="^PlayLevel/$n/0" >"$log" 2>&1 || { cat "$log" >&2; exit 1; }
  frames=$(sed -n "s|^PlayLevel/$n/0/iterations:\([0-9]*\) .*|\1|p" "$log" | head -1)
  file="$file-01"  # the main thread's counts
  total=$(sed -n 's/^summary: \([0-9]*\)$/\1/p' "$file" 2>/dev/null | head -1)
  if [ -z "$frames" ] || [ -z "$total" ] || [ "$total" -eq 0 ]; then
    echo "frame_instructions: nothing counted for $n characters (see $log)" >&2
    exit 1
  fi
  echo "== $n characters: $((total / frames)) instructions a frame over $frames frames"
  callgrind_annotate --inclusive=yes "$file" 2>/dev/null |
    sed -n '/^ *[0-9,]* *([ 0-9.]*%) /p' |
    grep -v -E 'libc-start|below main|RunSpecifiedBenchmarks|libbenchmark|ld-linux|PlayLevel|LevelRun::Frame|:main ' |
    sed -E 's# \[[^]]*\]$##; s#\)  [^ :]*:([^:])#)  \1#; s#^(.{150}).*#\1#' | awk '!seen[substr($0, index($0, ")  "))]++' |
    head -"$TOP"
done
