#!/usr/bin/env bash
# ThreadSanitizer run of every test labelled "tsan": the tests of code that threads share
# (declared with TSAN in the tests' CMakeLists.txt, see cmake/KrxLibrary.cmake). Only their
# programs are built.
set -euo pipefail
cd "$(dirname "$0")/../.."

dir=build/tsan
mkdir -p build
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1"
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DKRX_TSAN=ON \
  -DKRX_BUILD_BENCHMARKS=OFF > "$dir.configure.log" 2>&1 || { cat "$dir.configure.log"; exit 1; }
cmake --build "$dir" -j "$(nproc)" --target krx_tsan_tests
ctest --test-dir "$dir" -j "$(nproc)" --output-on-failure -L '^tsan$' --no-tests=error
