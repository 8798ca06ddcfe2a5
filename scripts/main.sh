#!/usr/bin/env bash
# Installs the dependencies, builds the kit and installs its libraries, headers, CMake package
# files and the formulation test tool into ./install; then runs the tool as a new user would,
# in a scratch folder: it generates a formulation database from the sample settings file,
# converts it to the binary form and checks it, which writes the database again in both forms,
# a color database and a sample PDF report.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release > /dev/null
cmake --build build/release -j "$(nproc)"
cmake --install build/release --prefix "$PWD/install" > /dev/null
echo "Installed into $PWD/install"

tool="$PWD/install/bin/BlendstoreTest"
run="$PWD/build/formulation-run"
rm -rf "$run"
mkdir -p "$run"
cp tools/formulation_test/sample/generateDatabaseSettings.ini "$run/"
cd "$run"
"$tool" -m 1 formulations.csv
"$tool" -m 0 formulations.csv
"$tool" -m 2 formulations.csv

echo
echo "Files made in $run:"
for file in formulations.csv formulations.bin output.csv output.bin colorDatabase.cdb output.pdf; do
  [ -s "$file" ] || { echo "main: $file was not made" >&2; exit 1; }
  echo "  $file ($(stat -c %s "$file") bytes)"
done
