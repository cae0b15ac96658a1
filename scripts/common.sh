# Shared by the set-up scripts: installing what the build needs and
# configuring a build directory. Sourced, not run.

PERLIX_PACKAGES=(
  cmake ninja-build g++ clang lld clang-format libclang-rt-14-dev ccache git
  libgtest-dev libgmock-dev libbenchmark-dev libsqlite3-dev
  qt6-base-dev libxcb1-dev zlib1g-dev fonts-liberation
  r-base-core
  xvfb openbox x11-utils xdotool
  # The X tests read the clipboard through Python's tkinter: without it they
  # are skipped.
  python3-tk
  # The GNOME desktop's theme for Qt, which the X tests of the file dialogs
  # load with XDG_CURRENT_DESKTOP=GNOME: the dialogs must stay Qt's own.
  qt6-gtk-platformtheme
)

# Installs the packages that are not installed yet, and nothing else.
perlix_install_packages() {
  local missing=()
  local package
  for package in "${PERLIX_PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  if [ ${#missing[@]} -eq 0 ]; then
    return 0
  fi
  local sudo=()
  if [ "$(id -u)" -ne 0 ]; then
    sudo=(sudo)
  fi
  echo "Installing: ${missing[*]}"
  "${sudo[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo[@]}" apt-get install -y -qq "${missing[@]}"
}

# perlix_configure <build-dir> [cmake options...]
perlix_configure() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -G Ninja "$@"
}

# The number of parallel jobs: PERLIX_JOBS when set, else every core.
perlix_jobs() {
  echo "${PERLIX_JOBS:-$(nproc)}"
}

# ccache caches a compile that uses a target's precompiled header only when
# told that the header's definitions and time stamps may be trusted.
export CCACHE_SLOPPINESS=${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}

# A clone in another folder reuses what an earlier build of the same sources
# compiled: ccache keys on paths relative to the clone's root, and not on the
# build directory's own path (only the debug builds' line tables name it).
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$PWD}
export CCACHE_NOHASHDIR=${CCACHE_NOHASHDIR:-1}
