#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: unit and flow tests, the SDL
# platform tests, and the end-to-end tests of the real window under Xvfb.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
ctest --test-dir build --output-on-failure -j "$(nproc)"
