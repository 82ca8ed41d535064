#!/usr/bin/env bash
# Builds the graincove program (not the tests, fuzzers and benchmarks, which
# scripts/test.sh builds) and starts it; arguments are passed on (e.g.
# --bench-particles=10000).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/build.sh graincove
exec bash scripts/with-display.sh ./build/graincove "$@"
