#!/usr/bin/env bash
# Installs what the project needs (Debian 12 packages), builds it, and then
# starts the program (run), runs every test (test), builds the Debian
# package build/ruzedo_VERSION_ARCH.deb (package), or builds the benchmarks
# and preview programs and runs the benchmarks (bench).
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcsv-dev
  qt6-base-dev qt6-tools-dev qt6-tools-dev-tools qt6-documentation-tools
  libgl-dev xvfb xauth python3 fonts-dejavu-core fonts-liberation2 imagemagick
  dpkg-dev file gzip desktop-file-utils appstream libqt6sql6-sqlite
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
  cmake -S "$here" -B "$build" -G Ninja "$@"
  cmake --build "$build"
}

case "${1:-}" in
  run)
    install_packages
    configure_and_build
    if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" ]]; then
      echo "ruzedo is built ($build/app/ruzedo), but there is no display to show it on;" >&2
      echo "start it from a desktop session, or try: xvfb-run -a $build/app/ruzedo" >&2
      exit 1
    fi
    exec "$build/app/ruzedo"
    ;;
  test)
    install_packages
    configure_and_build
    ctest --test-dir "$build" --output-on-failure
    ;;
  package)
    install_packages
    configure_and_build
    (cd "$build" && cpack -G DEB)
    ;;
  bench)
    # The benchmarks and the screenshot/picture preview programs are left
    # out of the test build; they are built here, in a folder of their own.
    build="${BUILD_DIR:-$here/build-bench}"
    install_packages
    configure_and_build -DRUZEDO_BENCH=ON -DRUZEDO_PREVIEWS=ON
    for b in datapack_bench tubeview_bench paramsearch_bench; do
      "$build/bench/$b" "${@:2}"
    done
    ;;
  *)
    echo "usage: tools/dev.sh run|test|package|bench [BENCHMARK OPTIONS]" >&2
    exit 2
    ;;
esac
