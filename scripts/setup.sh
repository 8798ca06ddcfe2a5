#!/usr/bin/env bash
# Installs what the build and the tests need on a Debian 12 machine (run as root).
# Only missing packages are installed, so a second run is quick and changes nothing.
set -euo pipefail

packages=(
  cmake g++ make ninja-build
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev   # the fuzzing stage (libFuzzer)
  libeigen3-dev      # calibration matrix fit
  libmrpt-expr-dev   # ships the ExprTk header used by custom color spaces
  liblcms2-dev       # independent colorimetry reference for tests and benchmarks
  libhpdf-dev libpng-dev   # the formulation report (PDF)
  libcsv-dev         # the formulation database's CSV form
  poppler-utils qpdf # checks of the PDF report in tests
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
  echo "setup: these packages are missing and installing them needs root: ${missing[*]}" >&2
  exit 1
fi

export DEBIAN_FRONTEND=noninteractive
apt-get update -qq
apt-get install -y -qq --no-install-recommends "${missing[@]}"
