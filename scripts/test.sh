#!/usr/bin/env bash
# Builds graincove and runs every test (window tests under Xvfb when there is
# no display); extra arguments go to that ctest run. Then the simulation
# library's tests under AddressSanitizer and UndefinedBehaviorSanitizer
# (scripts/sanitize.sh) and the short fuzz runs (scripts/fuzz.sh); set
# GRAINCOVE_QUICK=1 to skip those two.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
(cd build && bash ../scripts/with-display.sh ctest --output-on-failure --timeout 600 -j2 "$@")
if [ "${GRAINCOVE_QUICK:-0}" != 1 ]; then
  bash scripts/sanitize.sh
  bash scripts/fuzz.sh
fi
