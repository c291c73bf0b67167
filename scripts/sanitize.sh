#!/usr/bin/env bash
# The sanitizer pass: the game and its scenario suite built with AddressSanitizer and
# UndefinedBehaviorSanitizer in build-asan/ (every report stops the process and fails the
# run), the scenario suite and the fuzz replays, then an autoplay soak over several seeds
# with data dirs carried over from run to run, as a player's save is.
#   SOAK_RUNS (8), SOAK_LEVELS per run (5), SOAK_DIRS data dirs shared round-robin (4),
#   SOAK_TIMEOUT seconds a run may take (300; exit 124 means it hung),
#   JOBS build and test parallelism (nproc).
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
runs=${SOAK_RUNS:-8}
levels=${SOAK_LEVELS:-5}
dirs=${SOAK_DIRS:-4}
build=build-asan
export ALSOFT_DRIVERS=null
# UBSan's halt comes from -fno-sanitize-recover=all; these make both print a full stack.
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1}

status=0
mkdir -p "$build"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHH_SANITIZE=ON >"$build/cmake.log" 2>&1 \
  || { cat "$build/cmake.log"; exit 1; }
# Only what this pass runs: the game, the scenario tests (they drive the game) and the replays.
targets=(hidehunt test_scenarios test_screenshots test_play_scenarios test_bad_input_runs)
for t in $(sed -n 's/^set(HH_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/CMakeLists.txt); do targets+=("replay_$t"); done
cmake --build "$build" -j"$jobs" --target "${targets[@]}"

display=()
if [ -z "${DISPLAY:-}" ] && command -v xvfb-run >/dev/null 2>&1; then
  display=(xvfb-run -a -s "-screen 0 1280x720x24")
fi
echo "sanitize: scenario suite and fuzz replays"
(cd "$build" && ctest --output-on-failure -j"$jobs" -R '^(Headless|BadInput|FuzzReplay)\.') || status=1
# The GL driver (mesa, unloaded before exit) leaves a few hundred bytes that no frame of ours
# owns: pictures are checked for memory errors and undefined behaviour, not for leaks.
(cd "$build" && ASAN_OPTIONS="$ASAN_OPTIONS:detect_leaks=0" "${display[@]}" ctest --output-on-failure -j"$jobs" -R '^(Screenshot|Play)\.') \
  || status=1

echo "sanitize: autoplay soak, $runs runs of $levels levels over $dirs data dirs"
soak="$build/soak"
rm -rf "$soak"
mkdir -p "$soak"
failed=()
played=0
for ((i = 0; i < runs; i++)); do
  seed=$((101 + i))
  data="$soak/data$((i % dirs))"
  log="$soak/run$i.log"
  ev="$soak/run$i.events"
  rc=0
  # A run that stops making progress is a finding too, not a stalled CI job.
  timeout --kill-after=10 "${SOAK_TIMEOUT:-300}" "$build/hidehunt" --headless --autoplay --levels "$levels" --seed "$seed" --data-dir "$data" --events "$ev" \
    --summary >"$log" 2>&1 || rc=$?
  ends=$(grep -c '"type":"level_end"' "$ev" 2>/dev/null || true)
  played=$((played + ${ends:-0}))
  if [ "$rc" -ne 0 ] || grep -qE 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$log" || [ "${ends:-0}" -ne "$levels" ]; then
    failed+=("run $i (seed $seed, $data): exit $rc, $ends of $levels levels, log $log")
  fi
done
echo "sanitize: soak played $played levels"
# The save's ledger: a profile's keys are exactly what its player picked up over every run
# on that data dir (fewer once a chest has opened, which spends them), and so are its coins
# (each pick-up rounded half to even, as the profile takes it) where none of those runs won
# a level or opened a screen that pays or sells (the reward popup, the chest popup, the wheel,
# the shop, the room), once the upgrades bought are added back; a won level's screen pays on
# top, which the log does not itemise, so there the coins may only exceed the pick-ups; and
# where a screen paid or sold, the coins are not itemised at all.
for ((d = 0; d < dirs && d < runs; d++)); do
  data="$soak/data$d"
  evs=()
  for ((i = d; i < runs; i += dirs)); do evs+=("$soak/run$i.events"); done
  read -r wantGold wantKeys wins chests traded < <(cat "${evs[@]}" 2>/dev/null | awk '
    /"type":"pickup"/ && /"character":"Player"/ {
      match($0, /"amount":[-0-9.eE+]+/); a = substr($0, RSTART + 9, RLENGTH - 9)
      n = sprintf("%.0f", a) + 0
      if ($0 ~ /"kind":"Gold"/) g += n
      if ($0 ~ /"kind":"Key"/) k += n
    }
    /"type":"level_end"/ && /"result":"Win"/ { w++ }
    /"type":"screen"/ && /"screen":"PopupChestKey"/ && /"shown":true/ { c++ }
    /"type":"screen"/ && /"screen":"(PopupRewardEndGame|PopupChestKey|LuckyWheel|ShopCharacter|UiRoom)"/ && /"shown":true/ { t++ }
    END { printf "%d %d %d %d %d\n", g, k, w, c, t }')
  gold=$("$build/hidehunt" --data-dir "$data" prefs get GOLD 2>/dev/null || echo 0)
  # The bot buys upgrades in the lobby: level n of a stat cost 50 + 50·n, spent from the pick-ups.
  stats=$("$build/hidehunt" --data-dir "$data" prefs get Stats 2>/dev/null || echo '{}')
  for stat in speed atkSpeed; do
    n=$(echo "$stats" | sed -n "s/.*\"$stat\":\([0-9]*\).*/\1/p")
    n=${n:-0}
    gold=$((gold + 50 * n + 25 * n * (n - 1)))
  done
  keys=$("$build/hidehunt" --data-dir "$data" prefs get KEY 2>/dev/null || echo 0)
  if [ "$keys" -gt "$wantKeys" ] || { [ "$chests" -eq 0 ] && [ "$keys" != "$wantKeys" ]; } ||
     { [ "$traded" -eq 0 ] && { [ "$gold" -lt "$wantGold" ] || { [ "$wins" -eq 0 ] && [ "$gold" != "$wantGold" ]; }; }; }; then
    failed+=("ledger of $data: the save holds $gold coins and $keys keys, the logs' pick-ups make $wantGold and $wantKeys ($wins levels won)")
  fi
done
if [ ${#failed[@]} -gt 0 ]; then
  status=1
  for f in "${failed[@]}"; do echo "sanitize: FAILED $f" >&2; done
  # The first report of the first failed run, for the CI log.
  first=$(echo "${failed[0]}" | sed -n 's/.*log //p')
  if [ -n "$first" ]; then
    grep -m1 -A30 -E 'ERROR: (Address|Leak)Sanitizer|runtime error:' "$first" >&2 || tail -30 "$first" >&2
  fi
fi
[ "$status" -eq 0 ] && echo "sanitize: no reports"
exit "$status"
