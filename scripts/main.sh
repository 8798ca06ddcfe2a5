#!/usr/bin/env bash
# Installs the dependencies, builds the kit and installs its libraries, headers and CMake
# package files into ./install, where a client application finds them with find_package.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j "$(nproc)"
cmake --install build/release --prefix "$PWD/install"
echo "Installed into $PWD/install"
