#!/usr/bin/env bash
# Memory over a long run: 1,000,000 particles for 300 steps; prints the
# resident set size after step 10 and after step 300 (Release, build/).
#   scripts/longrun.sh [extra graincove_longrun options, e.g. --steps=600]
set -euo pipefail
cd "$(dirname "$0")/.."
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target graincove_longrun
build/tools/graincove_longrun "$@"
