#!/usr/bin/env bash
# Installs what is needed, builds Perlix and starts it on its shipped
# protected database.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

perlix_install_packages
perlix_configure build/release -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPERLIX_BUILD_TESTS=OFF
cmake --build build/release -j "$(nproc)"

program=build/release/app/perlix
if [ ! -x "$program" ]; then
  echo "Perlix is built as far as it goes, but the program itself is not there yet."
  exit 0
fi
exec "$program" "$@"
