#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs what the project needs (Debian 12 packages), builds it, and then
# starts the program (run), runs every test (test), builds the Debian
# package build/ruzedo_VERSION_ARCH.deb (package), or builds the benchmarks
# and preview programs and runs the benchmarks (bench). The library tests
# under AddressSanitizer and UBSan (sanitize) and the fuzz targets (fuzz
# [SECONDS]) have folders of their own; test runs both as well.
set -euo pipefail

here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${BUILD_DIR:-$here/build}"

packages=(
  build-essential cmake ninja-build pkg-config git
  libgtest-dev libgmock-dev libbenchmark-dev nlohmann-json3-dev libcsv-dev
  qt6-base-dev qt6-svg-dev qt6-tools-dev qt6-tools-dev-tools qt6-documentation-tools
  libsqlite3-dev libgl-dev xvfb xauth python3 python3-scipy fonts-dejavu-core fonts-liberation2 imagemagick
  ngspice dpkg-dev file gzip desktop-file-utils appstream libqt6sql6-sqlite
  clang-14 libclang-rt-14-dev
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

# The library tests without Qt, built with AddressSanitizer and UBSan; the
# first finding stops the test program, so the run fails.
sanitize() {
  local dir="${SANITIZE_DIR:-$here/build-sanitize}"
  cmake -S "$here" -B "$dir" -G Ninja -DRUZEDO_HEADLESS_ONLY=ON -DRUZEDO_SANITIZE=ON
  cmake --build "$dir"
  ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=1 \
  UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
    ctest --test-dir "$dir" --output-on-failure -j2
}

# Builds the libFuzzer targets with clang and runs each for $1 seconds on a
# working corpus seeded from tests/fuzz/corpus and tests/fuzz/regressions;
# a finding (written to build-fuzz/findings/) fails the run.
fuzz() {
  local seconds="${1:-60}"
  local dir="${FUZZ_DIR:-$here/build-fuzz}"
  CXX=clang++-14 cmake -S "$here" -B "$dir" -G Ninja -DRUZEDO_FUZZ=ON
  cmake --build "$dir" --target fuzz_load fuzz_picture fuzz_sources fuzz_stockcsv
  mkdir -p "$dir/findings"
  local t s
  for t in load picture sources stockcsv; do
    mkdir -p "$dir/corpus/$t"
    local seeds=()
    for s in "$here/tests/fuzz/corpus/$t" "$here/tests/fuzz/regressions/$t"; do
      [[ -d "$s" ]] && seeds+=("$s")
    done
    echo "fuzz_$t: $seconds seconds"
    "$dir/tests/fuzz/fuzz_$t" -max_total_time="$seconds" -timeout=25 -rss_limit_mb=3000 \
      -print_final_stats=1 -artifact_prefix="$dir/findings/$t-" "$dir/corpus/$t" "${seeds[@]}" \
      2> "$dir/fuzz_$t.log" || { tail -n 60 "$dir/fuzz_$t.log" >&2; echo "fuzz_$t found a fault" >&2; return 1; }
    grep -E "stat::number_of_executed_units|DONE" "$dir/fuzz_$t.log" || true
  done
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
    sanitize
    fuzz 60
    ctest --test-dir "$build" --output-on-failure
    ;;
  package)
    install_packages
    configure_and_build
    (cd "$build" && cpack -G DEB)
    ;;
  sanitize)
    install_packages
    sanitize
    ;;
  fuzz)
    install_packages
    fuzz "${2:-60}"
    ;;
  bench)
    # The benchmarks and the screenshot/picture preview programs are left
    # out of the test build; they are built here, in a folder of their own.
    build="${BUILD_DIR:-$here/build-bench}"
    install_packages
    configure_and_build -DRUZEDO_BENCH=ON -DRUZEDO_PREVIEWS=ON
    for b in datapack_bench tubeview_bench paramsearch_bench startup_bench; do
      "$build/bench/$b" "${@:2}"
    done
    ;;
  *)
    echo "usage: tools/dev.sh run|test|package|sanitize|fuzz [SECONDS]|bench [BENCHMARK OPTIONS]" >&2
    exit 2
    ;;
esac
