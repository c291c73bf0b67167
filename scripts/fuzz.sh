#!/usr/bin/env bash
# Fuzzes the entry points in fuzz/ with libFuzzer (clang), in build-fuzz/.
#   scripts/fuzz.sh                   every target for FUZZ_SECONDS (25) each
#   scripts/fuzz.sh TARGET SECONDS    one target (or "all") for longer
#   scripts/fuzz.sh --list            the targets
# New inputs that reach new code collect in build-fuzz/work/TARGET; an input that crashes,
# trips a sanitizer, leaks or takes over 10 s is written to build-fuzz/crashes/TARGET/ and
# fails the run. Keep one as a regression case by copying it to fuzz/regressions/TARGET/
# (ctest replays that folder in every build), once the fault is mended.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc 2>/dev/null || echo 2)}
build=build-fuzz
all=($(sed -n 's/^set(HH_FUZZ_TARGETS \(.*\))$/\1/p' fuzz/CMakeLists.txt))
if [ "${1:-}" = "--list" ]; then printf '%s\n' "${all[@]}"; exit 0; fi
which=${1:-all}
seconds=${2:-${FUZZ_SECONDS:-25}}
if [ "$which" = all ]; then targets=("${all[@]}"); else targets=("$which"); fi
for t in "${targets[@]}"; do
  [[ " ${all[*]} " == *" $t "* ]] || { echo "fuzz: unknown target '$t' (one of: ${all[*]})" >&2; exit 2; }
done
[[ "$seconds" =~ ^[0-9]+$ ]] && [ "$seconds" -gt 0 ] || { echo "fuzz: SECONDS must be a whole number above 0, not '$seconds'" >&2; exit 2; }
command -v clang++ >/dev/null || { echo "fuzz: clang++ is missing (scripts/setup.sh installs it)" >&2; exit 1; }

mkdir -p "$build"
# clang warns where g++ does not; the g++ build keeps -Werror, this one only has to build.
CC=clang CXX=clang++ cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHH_FUZZ=ON -DHH_WERROR=OFF \
  >"$build/cmake.log" 2>&1 || { cat "$build/cmake.log"; exit 1; }
cmake --build "$build" -j"$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")

export ALSOFT_DRIVERS=null
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
status=0
for t in "${targets[@]}"; do
  work="$build/work/$t"
  crashes="$build/crashes/$t"
  mkdir -p "$work" "$crashes"
  seeds=("fuzz/corpus/$t" "fuzz/regressions/$t")
  case "$t" in  # the shipped files as they are now, beside the committed copies
    level_map) seeds+=(content/levels) ;;
    content_template) seeds+=(content/templates) ;;
    content_scene) seeds+=(content/scenes) ;;
    content_data) seeds+=(content/data) ;;
  esac
  echo "fuzz: $t for ${seconds}s"
  if ! "$build/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2560 -print_final_stats=1 \
      -artifact_prefix="$crashes/" "$work" "${seeds[@]}" >"$build/work/$t.log" 2>&1; then
    status=1
    echo "fuzz: $t FAILED; input and report:" >&2
    ls -1 "$crashes" >&2
    grep -m1 -B2 -A40 -E '==ERROR|runtime error:|deadly signal|ALARM|out-of-memory|Assertion|terminate called' \
      "$build/work/$t.log" >&2 || tail -40 "$build/work/$t.log" >&2
  else
    grep -E '^stat::number_of_executed_units|^stat::new_units_added' "$build/work/$t.log" | tr '\n' ' '
    echo
  fi
done
exit "$status"
