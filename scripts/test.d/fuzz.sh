#!/usr/bin/env bash
# Fuzzes the kit's file readers: every program declared with krx_add_fuzzer or krx_add_fuzzers
# (cmake/KrxLibrary.cmake) is built with clang's libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs for a bounded time (KRX_FUZZ_SECONDS, 30 by default) from
# its seed corpus. Skipped when clang is missing.
set -euo pipefail
cd "$(dirname "$0")/../.."
root=$(pwd)

if ! command -v clang++ > /dev/null || ! command -v clang > /dev/null; then
  echo "fuzz: clang is not installed, fuzzing skipped"
  exit 0
fi

seconds=${KRX_FUZZ_SECONDS:-30}
dir=build/fuzz
mkdir -p "$dir"

cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DKRX_FUZZ=ON -DKRX_BUILD_TESTS=OFF -DKRX_BUILD_BENCHMARKS=OFF \
  > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }

# One "<program>|<seed corpus folder>" a line, written by the configuration.
targets="$dir/fuzz_targets.txt"
if [ ! -s "$targets" ]; then
  echo "fuzz: no fuzz targets"
  exit 0
fi
cmake --build "$dir" -j "$(nproc)" --target krx_fuzzers

export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

# Each program runs single-threaded, so they run side by side, one per core; each writes a log of
# its own, shown whole when it fails and as its final statistics when it passes.
fuzz_one() {
  local program=$1 seeds=$2 name work log
  name=$(basename "$program")
  # New inputs go to a corpus in the build folder; the seeds in the repository stay as they are.
  # Crash reproducers are written to the build folder too.
  work="$root/$dir/corpus/$name"
  log="$root/$dir/$name.log"
  mkdir -p "$work"
  if (cd "$root/$dir" && "$program" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 "$work" "$seeds" < /dev/null > "$log" 2>&1); then
    echo "== $name: ${seconds} s, $(grep -m1 -o 'stat::number_of_executed_units: *[0-9]*' "$log" \
      | grep -o '[0-9]*$') runs, no finding"
  else
    echo "== $name FAILED"
    cat "$log"
    return 1
  fi
}
export -f fuzz_one
export root dir seconds
tr '|' '\n' < "$targets" | xargs -d '\n' -n 2 -P "$(nproc)" bash -c 'fuzz_one "$1" "$2"' _
