#!/usr/bin/env bash
# Installs what the project needs (Debian 12 packages), builds it, and then
# starts the program (run) or runs every test (test).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcsv-dev
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-documentation-tools
  libgl-dev xvfb xauth python3 fonts-dejavu-core imagemagick
)

install_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  if ((${#missing[@]})); then
    local sudo=""
    [[ $(id -u) -ne 0 ]] && sudo="sudo"
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq "${missing[@]}"
  fi
}

configure_and_build() {
  cmake -S "$here" -B "$build" -G Ninja
  cmake --build "$build"
}

case "${1:-}" in
  run)
    install_packages
    configure_and_build
    # Until the window program exists: the statistics of a synthetic pack.
    "$build/tools/tubepack/tubepack" synth --scale 1 -o "$build/synth.pack"
    "$build/tools/tubepack/tubepack" stats "$build/synth.pack"
    ;;
  test)
    install_packages
    configure_and_build
    ctest --test-dir "$build" --output-on-failure
    ;;
  *)
    echo "usage: tools/dev.sh run|test" >&2
    exit 2
    ;;
esac
