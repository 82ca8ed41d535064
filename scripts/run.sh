#!/usr/bin/env bash
# Builds graincove and starts it; arguments are passed on (e.g. --bench-particles=10000).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh
exec bash scripts/with-display.sh ./build/graincove "$@"
