#!/usr/bin/env bash
# Installs what is needed, builds Perlix and starts it on its shipped
# protected database. It builds in build/run, which no test run shares, and
# sets every option itself, so that nothing it leaves behind changes what
# scripts/test.sh builds or runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

perlix_install_packages
# A tree configured before is only brought up to date: the build itself runs
# CMake again when a build file changed, so a built tree starts at once.
if [ ! -f build/run/CMakeCache.txt ] || [ ! -f build/run/build.ninja ]; then
  perlix_configure build/run \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
    -DPERLIX_BUILD_TESTS=OFF -DPERLIX_BUILD_BENCH=OFF -DPERLIX_BUILD_FUZZ=OFF \
    -DPERLIX_SANITIZE=OFF -DPERLIX_BUILD_GUI=ON
fi
cmake --build build/run -j "$(perlix_jobs)"

# On its first start the program makes its folders in the documents folder
# and puts the shipped protected database there, from beside itself.
program=build/run/app/perlix
if [ ! -x "$program" ]; then
  echo "Perlix is built as far as it goes, but the program itself is not there yet."
  exit 0
fi
exec "$program" "$@"
