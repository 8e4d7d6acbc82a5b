#!/usr/bin/env bash
# Cross-builds the libraries that the Windows program links, from Debian 12's own source
# packages, into a cache outside the clone, once per set of versions; prints the cache's prefix
# as its last line. Usage: scripts/windows-libraries.sh
#
# None of them is packaged for mingw-w64 in Debian, but their sources are: apt-get fetches them
# through a private configuration (a deb-src entry of the archive the system already uses), so
# the system's own sources stay as they are. The pinned versions below are checked against
# their SHA-256 sums before anything is unpacked.
#   NOPEUSTESTI_WINDOWS_CACHE  where the cache lives (default ~/.cache/nopeustesti-windows)
#   NOPEUSTESTI_JOBS           build jobs (default: all processors)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh

host=x86_64-w64-mingw32
jobs="${NOPEUSTESTI_JOBS:-$(nproc)}"

# Source package, version, the upstream tarball's name and its SHA-256. The upstream tarballs
# are built as they are: Debian's patches serve Debian's own builds (cairo's need automake 1.15).
libraries=(
  "libsdl2 2.26.5+dfsg-1 libsdl2_2.26.5+dfsg.orig.tar.gz b3f2c822151804125d08db94c65852f711c2e5df2145a59da120748dc32eb9c3"
  "libpng1.6 1.6.39-2+deb12u5 libpng1.6_1.6.39.orig.tar.gz a00e9d2f2f664186e4202db9299397f851aea71b36a35e74910b8820e380d441"
  "pixman 0.42.2-1 pixman_0.42.2.orig.tar.gz ea1480efada2fd948bc75366f7c349e1c96d3297d09a3fe62626e38e234a625e"
  "cairo 1.16.0-7 cairo_1.16.0.orig.tar.xz 5e7b29b3f113ef870d1e3ecf8adf21f923396401604bda16d44be45e66052331"
  "googletest 1.12.1-0.2 googletest_1.12.1.orig.tar.gz 81964fe578e9bd7c94dfdb09c8e4d6e6759e19967e397dbea48d1c10e45d0df2"
  "nlohmann-json3 3.11.2-2 nlohmann-json3_3.11.2.orig.tar.gz d69f9deb6a75e2580465c6c4c5111b89c4dc2fa94e3a85fcd2ffcd9a143d9273"
)

install_missing_packages "${windows_packages[@]}"

# The cache's key names every version, and the compiler's, so that a change of either builds
# afresh beside the old one; and the cache's own layout (licences/ since 2).
compiler_version="$("$host-g++-posix" -dumpfullversion)"
key="layout-2_gcc-$compiler_version"
for entry in "${libraries[@]}"; do
  read -r package version _ _ <<<"$entry"
  key+="_${package}-${version}"
done
key="$(printf '%s' "$key" | sha256sum | cut -c1-16)"
cache="${NOPEUSTESTI_WINDOWS_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/nopeustesti-windows}"
prefix="$cache/$key"
if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
rm -rf "$prefix"
mkdir -p "$prefix"

# A private apt configuration with the deb-src twin of every deb entry the system has.
apt_dir="$work/apt"
mkdir -p "$apt_dir/lists/partial"
for sources in /etc/apt/sources.list.d/*.sources; do
  [ -e "$sources" ] || continue
  sed 's/^Types: deb$/Types: deb-src/' "$sources"
  echo
done >"$apt_dir/src.sources"
if [ -f /etc/apt/sources.list ]; then
  sed -n 's/^deb /deb-src /p' /etc/apt/sources.list >"$apt_dir/src.list"
else
  : >"$apt_dir/src.list"
fi
apt_options=(
  -o "Dir::Etc::SourceList=$apt_dir/src.list"
  -o "Dir::Etc::SourceParts=$apt_dir"
  -o "Dir::State::Lists=$apt_dir/lists"
  -o "APT::Sandbox::User=root"
)
echo "windows-libraries: fetching the sources' lists"
apt-get "${apt_options[@]}" update -qq

mkdir -p "$work/sources"
for entry in "${libraries[@]}"; do
  read -r package version tarball sha256 <<<"$entry"
  echo "windows-libraries: fetching $package $version"
  (cd "$work/sources" && apt-get "${apt_options[@]}" source --download-only -qq \
    "$package=$version" >/dev/null 2>&1) || true
  if [ ! -f "$work/sources/$tarball" ]; then
    echo "windows-libraries: $tarball of $package $version could not be fetched" >&2
    exit 1
  fi
  echo "$sha256  $work/sources/$tarball" | sha256sum --check --quiet
  mkdir -p "$work/build/$package"
  tar -xf "$work/sources/$tarball" -C "$work/build/$package" --strip-components=1
done

# The licences that the program built with them must travel with: each library's own, and those
# of what the compiler links in (mingw-w64's runtime and threads, GCC's runtime, zlib), from
# their Debian packages. cairo is taken under the MPL 1.1, one of its two licences.
licence() {
  mkdir -p "$prefix/licences/$1"
  cp "$2" "$prefix/licences/$1/${3:-$(basename "$2")}"
}
licence SDL2 "$work/build/libsdl2/LICENSE.txt"
licence libpng "$work/build/libpng1.6/LICENSE"
licence pixman "$work/build/pixman/COPYING"
licence cairo "$work/build/cairo/COPYING"
licence cairo "$work/build/cairo/COPYING-MPL-1.1"
licence nlohmann-json "$work/build/nlohmann-json3/LICENSE.MIT"
licence zlib /usr/share/doc/libz-mingw-w64-dev/copyright copyright.txt
licence mingw-w64 /usr/share/doc/mingw-w64-x86-64-dev/copyright copyright.txt
licence gcc-runtime /usr/share/doc/gcc-mingw-w64-base/copyright copyright.txt

toolchain="$work/toolchain.cmake"
cat >"$toolchain" <<EOF
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(CMAKE_C_COMPILER $host-gcc-posix)
set(CMAKE_CXX_COMPILER $host-g++-posix)
set(CMAKE_RC_COMPILER $host-windres)
set(CMAKE_FIND_ROOT_PATH /usr/$host $prefix)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
EOF
cp "$toolchain" "$prefix/toolchain.cmake"

cmake_library() {
  local package="$1"
  shift
  echo "windows-libraries: building $package"
  cmake -S "$work/build/$package" -B "$work/build/$package/out" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@" >"$work/$package.log" 2>&1 ||
    { tail -40 "$work/$package.log" >&2; exit 1; }
  cmake --build "$work/build/$package/out" -j "$jobs" >>"$work/$package.log" 2>&1 ||
    { tail -40 "$work/$package.log" >&2; exit 1; }
  cmake --install "$work/build/$package/out" >>"$work/$package.log" 2>&1
}

# configure and make; make_dir is the folder to build and install from (cairo's whole tree
# would build its test suite, which wants FreeType).
configure_library() {
  local package="$1" make_dir="$2"
  shift 2
  echo "windows-libraries: building $package"
  (
    cd "$work/build/$package"
    PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:/usr/$host/lib/pkgconfig" PKG_CONFIG_PATH="" \
      CC="$host-gcc-posix" CXX="$host-g++-posix" CPPFLAGS="-I$prefix/include" \
      LDFLAGS="-L$prefix/lib" ./configure --host="$host" --prefix="$prefix" \
      --enable-static --disable-shared "$@" &&
      make -C "$make_dir" -j "$jobs" && make -C "$make_dir" install
  ) >"$work/$package.log" 2>&1 || { tail -40 "$work/$package.log" >&2; exit 1; }
}

# SDL2: the window, with its Windows video driver and Direct3D renderer; static, under zlib's
# licence.
cmake_library libsdl2 -DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
# libpng (its own licence) over the packaged mingw zlib, for cairo's PNG surface.
cmake_library libpng1.6 -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF
# pixman (MIT) and cairo, taken under the MPL 1.1: PNG, PDF and SVG surfaces with Windows'
# own fonts, nothing of X or fontconfig.
configure_library pixman . --disable-gtk --disable-libpng --disable-openmp
configure_library cairo src --enable-win32=yes --enable-win32-font=yes --enable-png=yes \
  --enable-pdf=yes --enable-svg=yes --enable-ps=no --disable-xlib --disable-xcb \
  --disable-xlib-xrender --disable-ft --disable-fc --disable-gobject --disable-trace \
  --disable-interpreter --disable-script --disable-full-testing --disable-valgrind \
  --disable-glesv2 --disable-gl --disable-egl --disable-wgl \
  CFLAGS="-O2 -DCAIRO_WIN32_STATIC_BUILD" LIBS="-lssp"
# GoogleTest, for the suite that runs under Wine.
cmake_library googletest -Dgtest_disable_pthreads=OFF -DBUILD_GMOCK=ON
# The JSON library (MIT), headers only: the build machine's copy would bring its C library's
# headers into the cross build with it.
cmake_library nlohmann-json3 -DJSON_BuildTests=OFF -DJSON_Install=ON

for entry in "${libraries[@]}"; do
  read -r package version _ _ <<<"$entry"
  echo "$package $version"
done >"$prefix/versions.txt"
touch "$prefix/.complete"
echo "$prefix"
