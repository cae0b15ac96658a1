#!/usr/bin/env bash
# Installs what is needed, builds Perlix and starts it on its shipped
# protected database. It builds in build/run, which no test run shares, and
# sets every option itself, so that nothing it leaves behind changes what
# scripts/test.sh builds or runs.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/common.sh

perlix_install_packages
perlix_configure build/run \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=gcc -DCMAKE_CXX_COMPILER=g++ \
  -DPERLIX_BUILD_TESTS=OFF -DPERLIX_BUILD_BENCH=OFF -DPERLIX_BUILD_FUZZ=OFF \
  -DPERLIX_SANITIZE=OFF -DPERLIX_BUILD_GUI=ON
cmake --build build/run -j "$(perlix_jobs)"

# The program looks for its databases in the user's documents folder: the
# shipped protected database goes there unless one is there already, and the
# directories of the user's own and the sensitivity-analysis databases are
# made beside it.
documents_dir() {
  if [ -n "${XDG_DOCUMENTS_DIR:-}" ]; then
    echo "$XDG_DOCUMENTS_DIR"
    return
  fi
  local dirs="${XDG_CONFIG_HOME:-$HOME/.config}/user-dirs.dirs"
  if [ -f "$dirs" ]; then
    local line
    line="$(grep '^XDG_DOCUMENTS_DIR=' "$dirs" | tail -n 1 || true)"
    if [ -n "$line" ]; then
      line="${line#XDG_DOCUMENTS_DIR=}"
      line="${line%\"}"
      line="${line#\"}"
      echo "${line/\$HOME/$HOME}"
      return
    fi
  fi
  echo "$HOME/Documents"
}
data="$(documents_dir)/Perlix/data"
mkdir -p "$data/protected" "$data/user" "$data/SA"
if [ ! -f "$data/protected/protected.des" ]; then
  cp data/protected/* "$data/protected/"
fi

program=build/run/app/perlix
if [ ! -x "$program" ]; then
  echo "Perlix is built as far as it goes, but the program itself is not there yet."
  exit 0
fi
exec "$program" "$@"
