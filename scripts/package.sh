#!/usr/bin/env bash
# Builds the two Debian packages the way a distribution would: a release build of the program
# alone (no tests, no benchmarks) with the flags dpkg-buildflags gives, hardening included
# (fortify, stack protector, relro, bindnow; PIE is the compiler's default), stripped like
# dh_strip. nopeustesti is the program with its window; nopeustesti-nox the same program built
# without it (NOPEUSTESTI_WINDOW=OFF), for servers: the terminal modes with no SDL, X11 or cairo.
# Usage: scripts/package.sh [BUILD_DIR, default build-package]
# Says on standard error what it is doing; prints the two .deb files' paths last, one a line,
# the window's package first. Each package is built in BUILD_DIR/<package>, and both .deb files
# land in BUILD_DIR/package. NOPEUSTESTI_JOBS sets the build jobs (default: every processor).
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-package}"
jobs="${NOPEUSTESTI_JOBS:-$(nproc)}"
cd "$here"
mkdir -p "$build/package"
build="$(cd "$build" && pwd)"
started=$SECONDS

say() { echo "package.sh: $*" >&2; }
# Runs a step with its output in a log, which is shown only when the step fails.
logged() {
  local log="$1"
  shift
  "$@" > "$log" 2>&1 || { cat "$log" >&2; say "failed; the log is $log"; exit 1; }
}

export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"

debs=()
for package in nopeustesti nopeustesti-nox; do
  window=ON
  [ "$package" = nopeustesti ] || window=OFF
  dir="$build/$package"
  mkdir -p "$dir"
  step_started=$SECONDS
  say "$package: configuring in $dir (build type None, the flags of dpkg-buildflags," \
    "NOPEUSTESTI_WINDOW=$window)"
  # CMAKE_BUILD_TYPE None: the flags above are the whole story, as in Debian's own builds.
  logged "$dir/configure.log" cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=None \
    -DNOPEUSTESTI_WINDOW="$window" -DNOPEUSTESTI_ASSERTIONS=OFF -DNOPEUSTESTI_TESTS=OFF -DNOPEUSTESTI_BENCHMARKS=OFF \
    -DCMAKE_INSTALL_PREFIX=/usr -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags"
  say "$package: compiling with $jobs jobs (log: $dir/build.log)"
  logged "$dir/build.log" cmake --build "$dir" -j "$jobs"
  say "$package: packing with cpack"
  rm -f "$build/package/${package}_"*.deb
  (cd "$dir" && logged "$dir/cpack.log" cpack -G DEB -B "$build/package")
  deb="$(ls "$build/package/${package}_"*.deb)"
  say "$package: $(basename "$deb"), $(stat -c %s "$deb") bytes, in $((SECONDS - step_started)) s"
  debs+=("$deb")
done
say "both packages built in $((SECONDS - started)) s"
printf '%s\n' "${debs[@]}"
