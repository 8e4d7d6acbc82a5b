#!/usr/bin/env bash
# Builds the Debian package the way a distribution would: a release build of the program alone
# (no tests, no benchmarks) with the flags dpkg-buildflags gives, hardening included (fortify,
# stack protector, relro, bindnow; PIE is the compiler's default), stripped like dh_strip.
# Usage: scripts/package.sh [BUILD_DIR, default build-package] ; prints the .deb's path last.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-package}"
cd "$here"
mkdir -p "$build"

export DEB_BUILD_MAINT_OPTIONS="hardening=+all"
cxxflags="$(dpkg-buildflags --get CXXFLAGS) $(dpkg-buildflags --get CPPFLAGS)"
ldflags="$(dpkg-buildflags --get LDFLAGS)"
# CMAKE_BUILD_TYPE None: the flags above are the whole story, as in Debian's own builds.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DNOPEUSTESTI_TESTS=OFF \
  -DNOPEUSTESTI_BENCHMARKS=OFF -DCMAKE_INSTALL_PREFIX=/usr \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" > "$build/configure.log" 2>&1 \
  || { cat "$build/configure.log"; exit 1; }
cmake --build "$build" -j "${NOPEUSTESTI_JOBS:-$(nproc)}" > "$build/build.log" 2>&1 \
  || { cat "$build/build.log"; exit 1; }
(cd "$build" && cpack -G DEB -B "$build/package" > "$build/cpack.log" 2>&1) \
  || { cat "$build/cpack.log"; exit 1; }
ls "$build"/package/*.deb
