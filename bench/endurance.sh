#!/usr/bin/env bash
# Peak memory of 10,000 redraws in one process against that of the first
# 1,000; fails when it grew by more than 1 MiB. Usage: bench/endurance.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build/dev}
cmake --build "$build" --target endurance >/dev/null
report=$("$build/bench/endurance" 10000 1000)
echo "$report"
first=$(echo "$report" | sed -n 1p | sed -E 's/.*peak resident ([0-9]+) KiB.*/\1/')
last=$(echo "$report" | sed -n 2p | sed -E 's/.*peak resident ([0-9]+) KiB.*/\1/')
growth=$((last - first))
echo "growth: ${growth} KiB"
[ "$growth" -le 1024 ]
