#!/usr/bin/env bash
# Long soak run: random scenes, settings, strokes and presets from fixed
# seeds, every step validated. Builds the Release tools into build/.
#   scripts/soak.sh [FIRST..LAST] [STEPS] [PARTICLE_BUDGET]
#   e.g. scripts/soak.sh 1..40 5000 30000
# A failing seed prints the violation and the actions before it; replay it
# with build/tools/graincove_soak --seed=N --steps=S --budget=P.
set -euo pipefail
cd "$(dirname "$0")/.."
seeds="${1:-1..20}"
steps="${2:-3000}"
budget="${3:-30000}"
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build --target graincove_soak
build/tools/graincove_soak --seeds="$seeds" --steps="$steps" --budget="$budget"
