#!/usr/bin/env bash
# Builds the Windows program on Debian 12 and packs it as a zip, whose path it prints as its
# last line. Usage: scripts/windows.sh [extra cmake arguments]
#
# Installs the mingw-w64 cross compiler and Wine (only what is missing), cross-builds the
# libraries once into a cache outside the clone (scripts/windows-libraries.sh), and builds the
# windows preset into build-windows/: the build machine's generators in a sub-build of their
# own, then nopeustesti.exe, a program file that needs no DLL but Windows' own. The zip holds
# it with its catalogues, the chart's fonts and every licence (the README says what is where).
#   NOPEUSTESTI_JOBS  build jobs (default: all processors)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/packages.sh
jobs="${NOPEUSTESTI_JOBS:-$(nproc)}"

install_missing_packages "${windows_packages[@]}"
NOPEUSTESTI_WINDOWS_PREFIX="$(NOPEUSTESTI_JOBS="$jobs" scripts/windows-libraries.sh | tail -n 1)"
export NOPEUSTESTI_WINDOWS_PREFIX

cmake --preset windows "$@" >/dev/null
# The program and its catalogues; the tests are scripts/windows-test.sh's.
cmake --build --preset windows -j "$jobs" --target nopeustesti catalogues

# Nothing but Windows' own DLLs: the C++ runtime, the threads and every library are inside.
program=build-windows/nopeustesti.exe
dlls="$(x86_64-w64-mingw32-objdump -p "$program" | sed -n 's/^\s*DLL Name: //p' | sort -u)"
foreign="$(grep -viE '^(kernel32|user32|gdi32|msimg32|winmm|imm32|ole32|oleaut32|version|advapi32|setupapi|shell32|msvcrt|ws2_32|shlwapi|uuid|dinput8|comdlg32|bcrypt|psapi|ntdll)\.dll$' <<<"$dlls" || true)"
if [ -n "$foreign" ]; then
  echo "windows.sh: $program needs DLLs that Windows does not have: $foreign" >&2
  exit 1
fi

# The zip, and the installer too where NSIS is installed (apt-get install nsis).
name="$PWD/build-windows/nopeustesti-$(sed -n 's/^project(nopeustesti VERSION \([0-9.]*\).*/\1/p' \
  CMakeLists.txt)-windows-x64"
(cd build-windows && cpack -G ZIP >/dev/null)
[ -f "$name.zip" ] || { echo "windows.sh: cpack made no $name.zip" >&2; exit 1; }
if command -v makensis >/dev/null; then
  (cd build-windows && cpack -G NSIS >/dev/null)
  echo "windows.sh: the installer is $name.exe"
fi
echo "$name.zip"
