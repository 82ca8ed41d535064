#!/usr/bin/env bash
# Builds graincove and runs every test (window tests under Xvfb when there is no display).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
cd build
bash ../scripts/with-display.sh ctest --output-on-failure --timeout 600 -j2 "$@"
