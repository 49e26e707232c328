#!/usr/bin/env bash
# Installs, from Debian's packages, whatever the build and the tests need and this machine
# lacks. Packages that are already there are left alone, so a warm machine pays nothing.
# With "python", only what the Python package's build and tests need (make python); with
# "js", the npm package's (make js).
set -euo pipefail

python_packages=(
  g++ python3-dev python3-pybind11    # the Python package's binding (Debian's own Python)
  python3-setuptools python3-wheel python3-build python3-venv
  python3-pytest                      # its tests
)

js_packages=(
  cmake ninja-build
  emscripten binaryen                 # the npm package's engine, as WebAssembly
  nodejs                              # its packing (npm) and its tests
  node-typescript                     # tsc, which checks its type declarations
  chromium                            # its page, in a headless browser
)

packages=(
  cmake ninja-build g++ make pkgconf
  libgtest-dev                        # parser tests
  googletest                          # its sources, built for the Windows tests
  clang libclang-rt-14-dev            # fuzz target (libFuzzer and the sanitizers' runtime)
  libbenchmark-dev libsqlite3-dev     # benchmarks and the peer splitter they compare with
  time                                # /usr/bin/time -v for the peak-memory figure
  qt6-base-dev libgl-dev              # the launcher's window and its Qt Test programs
  qt6-qpa-plugins                     # the X11 platform plug-in
  xvfb xauth                          # a real X server for the widget tests
  libx11-dev                          # map_watch watches the X server for the window
  g++-mingw-w64-x86-64-posix          # the Windows program, cross-built
  binutils-mingw-w64-x86-64           # windres for its resources
  wine wine64                         # runs the Windows program and its tests here
  fonts-wine                          # the fonts Wine draws its windows with
  zip                                 # packs the Windows program for players
  fonts-dejavu-core                   # so that widgets have a font to measure under Xvfb
  "${python_packages[@]}"
  python3-sqlparse                    # the splitter the Python benchmark compares with
  sqlite3 postgresql                  # the real clients the dialects are checked against,
  mariadb-server mariadb-client       # with private servers the test starts
  "${js_packages[@]}"
)

case "${1:-all}" in
  all) ;;
  python) packages=("${python_packages[@]}") ;;
  js) packages=("${js_packages[@]}") ;;
  *) echo "usage: install-deps.sh [all|python|js]" >&2; exit 2 ;;
esac

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

# Debian's nodejs comes without npm, a package of its own there; a Node.js that brings its
# own npm (another vendor's build) must not get Debian's beside it: asked for by command.
if [ "${1:-all}" != python ] && ! command -v npm > /dev/null; then
  missing+=(npm)
fi

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "Installing missing packages: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
