# The Debian packages the project needs, sourced by the set-up scripts.

# Building and running the program: scripts/run.sh installs only these.
run_packages=(
  g++ make cmake gettext pkg-config
  libsdl2-dev libx11-dev libpng-dev console-setup-linux
  libcairo2-dev nlohmann-json3-dev fonts-dejavu-core
)

# Everything else the tests, the package and the analysis need: scripts/setup.sh (and so
# scripts/test.sh) installs these as well.
test_packages=(
  gzip git
  libgtest-dev libbenchmark-dev valgrind
  xvfb xdotool x11-xkb-utils imagemagick libxtst-dev
  clang-14 libclang-rt-14-dev clang-format
  dpkg-dev man-db desktop-file-utils lintian jq locales strace python3-jsonschema
  zsh fish
  chromium libxml2-utils
)

# The locales the tests speak in besides C.UTF-8: the Finnish one of the message catalogue.
test_locales=(fi_FI.UTF-8)

# Generates those of the named locales (such as fi_FI.UTF-8) that the system lacks.
generate_missing_locales() {
  local missing=() name
  for name in "$@"; do
    # locale -a writes fi_FI.UTF-8 as fi_FI.utf8.
    locale -a 2>/dev/null | grep -qix "${name/UTF-8/utf8}" || missing+=("$name")
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Generating locales: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  for name in "${missing[@]}"; do
    $sudo sed -i "s/^# *\(${name} UTF-8\)/\1/" /etc/locale.gen
    grep -qx "${name} UTF-8" /etc/locale.gen || echo "${name} UTF-8" | $sudo tee -a /etc/locale.gen >/dev/null
  done
  $sudo locale-gen >/dev/null
}

# Installs those of the named packages that are missing (with sudo when not root).
install_missing_packages() {
  local missing=() package
  for package in "$@"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed'; then
      missing+=("$package")
    fi
  done
  [ ${#missing[@]} -gt 0 ] || return 0
  echo "Installing: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# The Windows build (scripts/windows.sh, scripts/windows-libraries.sh): the mingw-w64 cross
# compiler, Wine to run what it builds, mingw's zlib, what the libraries' own builds use, and
# for the build machine's part: its compiler for the generators, the console font they read,
# msgfmt, and the fonts that go into the zip.
windows_packages=(
  g++-mingw-w64-x86-64-posix wine64 libz-mingw-w64-dev
  cmake make pkg-config dpkg-dev xz-utils python3
  g++ gettext console-setup-linux libpng-dev fonts-dejavu-core
)

# What the Windows suite's end-to-end checks use besides (scripts/windows-test.sh): the window
# under Xvfb, found with xdotool and captured and compared with ImageMagick.
windows_test_packages=(xvfb xdotool imagemagick)
